// The companion's words for what the engine reports as values: a page that
// could not be had, a remark on a book, why a novel fell short. English,
// UTF-8; each remedy names only options of the command that shows it.
#ifndef PAGEWICK_CLI_OUTCOME_WORDS_H_
#define PAGEWICK_CLI_OUTCOME_WORDS_H_

#include <string>

#include "download/download_policy.h"
#include "download/update_remark.h"
#include "library/novel_shortfall.h"
#include "library/remove_novel.h"

namespace pagewick {

// The command a text is for: `download` fetches chapters again with
// --fresh and --refresh N, `update` has no such option.
enum class WordingFor { kDownload, kUpdate };

// "connection failed: <the library's text>", "HTTP 404", ...
std::string PageFailureText(const PageFailure& failure);

// `reason` (the engine's text of a failure) and, for a refused certificate,
// how to make the companion trust a CA of one's own (--cacert).
std::string ShownReason(const std::string& reason, const PageFailure& why);

// Why a novel fell short, as a line of `list` says it after "the last
// update fell short: " (it names no option: `list` takes none that
// mends one). "" for kNone.
std::string ShortfallText(const NovelShortfall& why);

// A note of `remove` (without "note: ").
std::string RemoveNoteText(const RemoveNote& note);

// A remark as a note line (without "note: ").
std::string RemarkText(const UpdateRemark& remark, WordingFor command);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_OUTCOME_WORDS_H_
