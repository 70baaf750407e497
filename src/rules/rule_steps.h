// The logic of the rule test steps, which every front end shows in its own
// way. Each step works on the text that the step before it kept.
#ifndef PAGEWICK_RULES_RULE_STEPS_H_
#define PAGEWICK_RULES_RULE_STEPS_H_

#include <string>
#include <string_view>

#include "settings/site_rules.h"

namespace pagewick {

// Step (2): the list region of the list page, between the list markers
// (TextBetween). Never fails.
std::string ListRegion(std::string_view listPage, const SiteRules& rules);

// Step (3): the address of the first chapter: the prefix immediately
// followed by the text between the chapter markers in the list region. The
// link is not examined, so a full address still gets the prefix in front.
// Never fails.
std::string FirstChapterAddress(std::string_view listRegion, const SiteRules& rules);

// Step (4): title and body of a chapter page as the test shows them.
struct ChapterPreview {
  std::string title;  // as cut
  std::string body;   // as cut, every line-break marker turned into LF CR;
                      // tags, "&nbsp;" and entities stay
};
ChapterPreview PreviewChapter(std::string_view chapterPage, const SiteRules& rules);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_RULE_STEPS_H_
