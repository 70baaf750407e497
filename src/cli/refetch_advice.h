// How pagewick-cli words what an update did with stored chapters: those it
// advises fetching again, each with the command line that does it, and
// those it followed to new addresses.
#ifndef PAGEWICK_CLI_REFETCH_ADVICE_H_
#define PAGEWICK_CLI_REFETCH_ADVICE_H_

#include <string>

#include "download/update_remark.h"

namespace pagewick {

// For a remark of stored chapters that keep an old text (kStale, kLossy)
// of the library novel `novel`: "; `pagewick-cli refetch NOVEL A-B`
// fetches them again"; "" for any other remark.
std::string RefetchCommandText(const UpdateRemark& remark, const std::string& novel);

// "N chapters moved to new addresses" ("1 chapter moved to a new address").
std::string MovedChaptersText(size_t chapters);

// `text` as one word of a POSIX shell: as it is when it holds only
// characters no shell treats specially, else in single quotes.
std::string ShellWord(const std::string& text);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_REFETCH_ADVICE_H_
