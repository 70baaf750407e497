/*
 * Cuts a chapter out of its page by marker pairs and joins it to the novel's text, both
 * AppendChapter forms ending in one append chain.
 */
#include "rules/chapter.h"

#include "rules/chapter_text_cleaner.h"
#include "rules/markers.h"

namespace pagewick {

ChapterText CutChapter(std::string_view page, const SiteRules& rules) {
  ChapterText chapter;
  chapter.title = TextBetween(page, rules.titleStart, rules.titleEnd);
  chapter.body = CleanChapterText(TextBetween(page, rules.bodyStart, rules.bodyEnd),
                                  rules.lineBreak);
  return chapter;
}

void AppendChapter(std::string* novel, const ChapterText& chapter) {
  AppendChapter(novel, chapter.title, chapter.body);
}

void AppendChapter(std::string* novel, std::string_view title, std::string_view body) {
  // Neither view may point into *novel, as the first append can move its bytes.
  novel->append(title).append(kNovelLineBreak).append(body);
}

}  // namespace pagewick
