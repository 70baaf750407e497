/*
 * Cuts a page into title and body by the site's markers and appends such chapters to a novel's
 * text.
 */
#include "download/chapter.h"

#include "download/chapter_text_cleaner.h"
#include "rules/markers.h"

namespace pagewick {

ChapterText CutChapter(std::string_view page, const SiteRules& rules) {
  ChapterText chapter;
  chapter.title = TextBetween(page, rules.titleStart, rules.titleEnd);
  // Only the body is cleaned; the title stays as cut.
  chapter.body = CleanChapterText(TextBetween(page, rules.bodyStart, rules.bodyEnd),
                                  rules.lineBreak);
  return chapter;
}

void AppendChapter(std::string* novel, const ChapterText& chapter) {
  novel->append(chapter.title).append(kNovelLineBreak).append(chapter.body);
}

}  // namespace pagewick
