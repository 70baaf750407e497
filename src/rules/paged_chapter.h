// The body of a chapter that a site splits over several pages.
#ifndef PAGEWICK_RULES_PAGED_CHAPTER_H_
#define PAGEWICK_RULES_PAGED_CHAPTER_H_

#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

// The bodies of `pages`, in order, each cut with the body markers
// (TextBetween) and cleaned (CleanChapterText with `lineBreakMarker`) as
// the body of a one-page chapter, joined with nothing between. For one
// page this is exactly that page's cleaned body; a page whose body cut is
// empty adds nothing. The title stays that of the first page. Never fails.
std::string JoinedChapterBody(const std::vector<std::string>& pages,
                              std::string_view bodyStart, std::string_view bodyEnd,
                              std::string_view lineBreakMarker);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_PAGED_CHAPTER_H_
