// One chapter of a novel: cut out of its page and added to the collected
// text.
#ifndef PAGEWICK_RULES_CHAPTER_H_
#define PAGEWICK_RULES_CHAPTER_H_

#include <string>
#include <string_view>

#include "rules/markers.h"
#include "settings/site_rules.h"

namespace pagewick {

// A chapter as the novel file holds it (GBK bytes).
struct ChapterText {
  std::string title;
  std::string body;
};

// The title and the cleaned body of a chapter page:
//   title = TextBetween(page, titleStart, titleEnd), never cleaned;
//   body  = CleanChapterText(TextBetween(page, bodyStart, bodyEnd), lineBreak).
// Never fails; an empty page gives an empty title and body.
ChapterText CutChapter(std::string_view page, const SiteRules& rules);

// Appends title, kNovelLineBreak and body to *novel, with nothing before or
// after: the next chapter's title follows the body's last byte.
void AppendChapter(std::string* novel, const ChapterText& chapter);
// The same for a title and a body held elsewhere (a store's columns).
void AppendChapter(std::string* novel, std::string_view title, std::string_view body);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_CHAPTER_H_
