/*
 * Cuts each step's text out of the previous one with TextBetween, keeping no state between calls.
 */
#include "rules/rule_steps.h"

#include "rules/markers.h"

namespace pagewick {

std::string ListRegion(std::string_view listPage, const SiteRules& rules) {
  return TextBetween(listPage, rules.listStart, rules.listEnd);
}

std::string FirstChapterAddress(std::string_view listRegion, const SiteRules& rules) {
  // A missing or empty end marker makes the cut empty, which leaves the prefix alone.
  return rules.chapterPrefix + TextBetween(listRegion, rules.chapterStart, rules.chapterEnd);
}

ChapterPreview PreviewChapter(std::string_view chapterPage, const SiteRules& rules) {
  ChapterPreview preview;
  preview.title = TextBetween(chapterPage, rules.titleStart, rules.titleEnd);
  preview.body = TextBetween(chapterPage, rules.bodyStart, rules.bodyEnd);
  // "<br>" shrinks from four bytes to two in place; a one-byte marker goes through a copy.
  ReplaceEveryInPlace(&preview.body, rules.lineBreak, kNovelLineBreak);
  return preview;
}

}  // namespace pagewick
