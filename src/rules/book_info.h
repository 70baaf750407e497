// What the list page tells of the book besides its chapters: the author,
// the description and the cover image's address, cut with the markers of
// section 书籍.
#ifndef PAGEWICK_RULES_BOOK_INFO_H_
#define PAGEWICK_RULES_BOOK_INFO_H_

#include <string>
#include <string_view>

#include "settings/book_rules.h"

namespace pagewick {

// Lossless GBK; "" for what the page does not give.
struct BookInfo {
  std::string author;        // cleaned as a label
  std::string description;   // cleaned as a label
  std::string coverAddress;  // as the page has it, blanks trimmed, not resolved
};

// Cuts each of the three from `listPage` with TextBetween when both of its
// markers are set and its start marker stands in the page (otherwise ""):
// author and description cleaned by CleanLabel with rules.cleanup, the
// cover's address only trimmed of blanks and line ends (TrimBlanks). The
// address is still to be resolved against the list page's address
// (CurlClient::ResolveAddress). Never fails.
BookInfo CutBookInfo(std::string_view listPage, const BookRules& rules);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_BOOK_INFO_H_
