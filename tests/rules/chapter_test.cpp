/*
 * Checks how a chapter page becomes novel text: the title and body are cut out by the default
 * markers, the body is cleaned, and chapters are then appended to one growing string.
 */
#include "rules/chapter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/printable.h"

namespace pagewick {
namespace {

SiteRules Rules(std::string lineBreak) {
  SiteRules rules = DefaultSiteRules();
  rules.lineBreak = std::move(lineBreak);
  return rules;
}

// The title keeps its inner tags while the body loses them, and a page without the markers gives
// two empty strings instead of an error.
TEST(CutChapterTest, TitleAsCutAndBodyCleaned) {
  struct {
    std::string page;
    std::string lineBreak;
    std::string title;
    std::string body;
  } cases[] = {
      {"<h2>T<b>1</b></h2><div class=\"cont\">a<br />b&nbsp;<p>c&lt;"
       "<div class=\"chapter_Turnpage\">",
       "<br />", "T<b>1</b>", "a\x0A\x0D" "bc<"},
      {"<h2>T</h2><div class=\"cont\">a<br />b<div class=\"chapter_Turnpage\">", "",
       "T", "ab"},
      {"", "<br />", "", ""},
      {"no markers here", "<br />", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.page));
    ChapterText chapter = CutChapter(c.page, Rules(c.lineBreak));
    EXPECT_EQ(Hex(c.title), Hex(chapter.title));
    EXPECT_EQ(Hex(c.body), Hex(chapter.body));
  }
}

// The empty middle chapter still adds its title's line break, which is the one standing before T3.
TEST(AppendChapterTest, TitleLineBreakBodyWithNothingBetweenChapters) {
  std::string novel = "old";
  AppendChapter(&novel, {"T1", "b1"});
  AppendChapter(&novel, {"", ""});
  AppendChapter(&novel, {"T3", "b3"});
  EXPECT_EQ(Hex("oldT1\x0A\x0D" "b1\x0A\x0DT3\x0A\x0D" "b3"), Hex(novel));
  EXPECT_EQ(std::string("\x0A\x0D"), kNovelLineBreak);
}

}  // namespace
}  // namespace pagewick
