/*
 * Checks how fetched pages become the bytes of a novel file, and how a progress line is worked
 * out. In the NovelText tests AppendPage takes a page with its encoding and markers and returns
 * the title in UTF-8, and TakeFileBytes then hands over the text gathered. SimpleRules gives both
 * tests the same title and body markers, so only the line-break marker differs.
 */
#include "cli/novel_text.h"

#include <gtest/gtest.h>

#include "cli/run_reporter.h"

namespace pagewick {
namespace {

// A CR and an LF side by side, in either order, make one line end, but two equal characters make
// two. Pairs are taken from the left: \n\r\n is a pair and then a lone \n, so two line ends.
TEST(NovelTextTest, LineEndsBecomeOneLf) {
  struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a\n\rb", "a\nb"},
      {"a\r\nb", "a\nb"},
      {"a\n\r\nb", "a\n\nb"},
      {"a\n\nb", "a\n\nb"},
      {"\r\r", "\n\n"},
      {"\ra\n", "\na\n"},
      {"a\n\r\r\nb", "a\n\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(WithLfLineEnds(c.in), c.out);
  }
}

TEST(NovelTextTest, ProgressLineFigures) {
  using std::chrono::milliseconds;
  EXPECT_EQ(ProgressLine(0, 10, 0, milliseconds(0)), "[0/10] 0.0 pages/s, ETA --:--, failures 0");
  // 50 pages in 10 s is 5.0 a second, so the 1950 left take 390 s, shown as 6:30.
  EXPECT_EQ(ProgressLine(50, 2000, 2, milliseconds(10000)),
            "[50/2000] 5.0 pages/s, ETA 6:30, failures 2");
  EXPECT_EQ(ProgressLine(2000, 2000, 0, milliseconds(4000)),
            "[2000/2000] 500.0 pages/s, ETA 0:00, failures 0");
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

SiteRules SimpleRules(const char* lineBreak) {
  SiteRules rules;
  rules.titleStart = "<h1>";
  rules.titleEnd = "</h1>";
  rules.bodyStart = "<p>";
  rules.bodyEnd = "</p>";
  rules.lineBreak = lineBreak;
  return rules;
}

TEST(NovelTextTest, TheUtf8FileKeepsWhatGbkLacksAndTheGbkFileHasQuestionMarks) {
  // U+20000 is 95 32 82 36 in GB18030: its digits must not match a marker "6".
  const std::string page =
      "<h1>\xE7\xAC\xAC\xF0\x9F\x98\x80</h1><p>\xF0\xA0\x80\x80" "6a&mdash;\xE2\x82\xAC" "6</p>";
  // Each marker becomes LF in the UTF-8 file and LF CR in the GBK one. The returned title is UTF-8
  // in both cases, but for GBK it already has the "?".
  struct {
    OutputFormat format;
    std::string file;
    std::string title;
  } cases[] = {
      {OutputFormat::kTxtUtf8,
       "\xE7\xAC\xAC\xF0\x9F\x98\x80\n\xF0\xA0\x80\x80\na\xE2\x80\x94\xE2\x80\x94\xE2\x82\xAC\n",
       "\xE7\xAC\xAC\xF0\x9F\x98\x80"},
      // The window's conversion: "?" for both characters beyond U+FFFF.
      {OutputFormat::kTxt, "\xB5\xDA?\n\r?\n\ra\xA1\xAA\xA1\xAA\x80\n\r", "\xE7\xAC\xAC?"},
  };
  for (const auto& c : cases) {
    NovelText novel(c.format);
    EXPECT_EQ(novel.AppendPage(page, SiteEncoding::kUtf8, SimpleRules("6")), c.title);
    EXPECT_EQ(novel.TakeFileBytes(), c.file);
  }
}

TEST(NovelTextTest, GbkPagesInTheUtf8FileEuroSignIncluded) {
  NovelText novel(OutputFormat::kTxtUtf8);
  // 第 in GBK, then the euro sign of code page 936, a bad byte at the end.
  EXPECT_EQ(novel.AppendPage("<h1>\xB5\xDA</h1><p>\x80|x\xFF</p>", SiteEncoding::kGbk,
                             SimpleRules("|")),
            "\xE7\xAC\xAC");
  // No marker follows the x, so the text ends without a line end. The lone FF becomes U+FFFD.
  EXPECT_EQ(novel.TakeFileBytes(), "\xE7\xAC\xAC\n\xE2\x82\xAC\nx\xEF\xBF\xBD");
}

}  // namespace
}  // namespace pagewick
