// What the list page tells of the book besides its chapters: the author,
// the description, the cover image's address and the novel's status, cut
// with the markers of section 书籍.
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
  std::string status;        // cleaned as a label: 连载中, 已完结
};

// Cuts each of the four from `listPage` with TextBetween when both of its
// markers are set and its start marker stands in the page (otherwise ""):
// author, description and status cleaned by CleanLabel with rules.cleanup, the
// cover's address only trimmed of blanks and line ends (TrimBlanks). The
// address is still to be resolved against the list page's address
// (CurlClient::ResolveAddress). Never fails.
BookInfo CutBookInfo(std::string_view listPage, const BookRules& rules);

// Whether a status (lossless GBK, as BookInfo holds it) says the novel is
// finished: it holds 完本 or 完结 (已完结 among them) not right after 未, so
// 未完结 and 未完本 say it goes on. Never fails.
bool StatusSaysFinished(std::string_view status);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_BOOK_INFO_H_
