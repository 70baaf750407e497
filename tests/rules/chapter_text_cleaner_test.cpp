#include "rules/chapter_text_cleaner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/printable.h"
#include "support/reference_cleaner.h"

namespace pagewick {
namespace {

using namespace std::string_literals;

TEST(ChapterTextCleanerTest, CleansWithTheDefaultMarker) {
  struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {"", ""},
      // 第一段<br />第二段&nbsp;&nbsp;<p>三</p>
      {"\xB5\xDA\xD2\xBB\xB6\xCE<br />\xB5\xDA\xB6\xFE\xB6\xCE&nbsp;&nbsp;"
       "<p>\xC8\xFD</p>",
       "\xB5\xDA\xD2\xBB\xB6\xCE\x0A\x0D\xB5\xDA\xB6\xFE\xB6\xCE\xC8\xFD"},
      // Entities come after tags, and &amp; sits in the middle of the table.
      {"a&amp;lt;b", "a<b"},
      {"x &lt;b&gt; y", "x <b> y"},
      {"&amp;hellip;", "&hellip;"},
      {"&amp;ldquo;&amp;rdquo;&amp;mdash;", "&ldquo;&rdquo;&mdash;"},
      {"&amp;gt;&amp;quot;&amp;#183;", ">\"\xA1\xA4"},
      {"&amp;nbsp;", "&nbsp;"},
      {"&hellip;&ldquo;&rdquo;&mdash;&amp;&lt;&gt;&quot;&#183;",
       "...\xA1\xB0\xA1\xB1\xA1\xAA\xA1\xAA&<>\"\xA1\xA4"},
      {"&copy;&#8220;&NBSP;&nbsp", "&copy;&#8220;&NBSP;&nbsp"},
      // Everything from a "<" to the next ">" on the same line goes.
      {"1 < 2 and 3 > 2", "1  2"},
      {"<<b>>", ">"},
      // The search goes on where <i> was, so the &nbsp; it leaves stays.
      {"&nb<i>sp;", "&nbsp;"},
      {"<a\x0Ahref=x>text", "<a\x0Ahref=x>text"},
      {"<a\x0Bx>", "<a\x0Bx>"},
      {"<a\x0Cx>", "<a\x0Cx>"},
      {"<a\x0Dx>", "<a\x0Dx>"},
      {"<a\x85x>", "<a\x85x>"},
      // A "<" without ">" on its line stays; &nbsp; there is still removed.
      {"a < b&nbsp;c\nd>e", "a < bc\nd>e"},
      // Another spelling of the line-break tag is removed without a break.
      {"a<BR />b<br/>c", "abc"},
      // The page's own line ends stay beside the ones made from the marker.
      {"a\r\nb<br />c", "a\r\nb\x0A\x0D" "c"},
      // After UTF-8 第 read as GBK, "<br />" starts on a second byte, so it
      // is not the marker; it is then removed as a tag.
      {"\xE7\xAC\xAC<br />x", "\xE7\xAC\xACx"},
      // The replace stages stop at a zero byte, the tag stage does not.
      {"a\0<br />&amp;<i>x"s, "a\0&amp;x"s},
      {"<a\0b>x&amp;"s, "x&"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, CleanChapterText(c.body, "<br />")) << Hex(c.body);
  }
}

TEST(ChapterTextCleanerTest, OtherMarkers) {
  struct {
    std::string body;
    std::string marker;
    std::string expected;
  } cases[] = {
      {"a<br />b", "", "ab"},
      {"a<p>b", "<p>", "a\x0A\x0D" "b"},
      {"a||b", "||", "a\x0A\x0D" "b"},
      // A marker that ends inside a tag breaks the tag up.
      {"<p class=a>x</p>", "<p", "\x0A\x0D class=a>x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, CleanChapterText(c.body, c.marker))
        << Hex(c.body) << " with marker " << Hex(c.marker);
  }
}

// A "<" millions of bytes before its line end is more than a regular
// expression engine's match limit allows; the tags after it still go, and
// many such "<" on one line cost no more than one.
TEST(ChapterTextCleanerTest, LongLinesWithoutClosingBracket) {
  const std::string run(12 << 20, 'a');
  EXPECT_EQ("x<" + run + "\nbold&", CleanChapterText("x<" + run + "\n<b>bold</b>&amp;", "<br />"));
  std::string many;
  for (int i = 0; i < 1 << 20; ++i) many += "<&nbsp;";
  std::string expected;
  for (int i = 0; i < 1 << 20; ++i) expected += "<";
  EXPECT_EQ(expected + "\r", CleanChapterText(many + "\r<i>", "<br />"));
}

// The cleaner skips each removed match instead of erasing it and searching
// the shortened text again; the reference does the latter.
TEST(ChapterTextCleanerTest, AgreesWithTheReferenceCleaner) {
  // Pieces that build tags, &nbsp; and entities, broken and whole, with
  // line ends, a zero byte and GBK characters (啊 B0 A1, “ A1 B0).
  static const char* const kPieces[] = {
      "<", ">", "&", "n", "b", "s", "p", ";", "\n", "\r", "\x85", "a",
      "\xB0\xA1", "\xA1\xB0", "\xB0", "<i>", "&nbsp;", "&amp;", "&lt;",
      "<br />", "i", "\0",
      // Every entity, and the tails that "&amp;" may complete, beside a
      // lone lead byte that puts a following "&" on a pair's second byte.
      "&hellip;", "&ldquo;", "&rdquo;", "&mdash;", "&gt;", "&quot;", "&#183;",
      "amp;", "lt;", "gt;", "quot;", "#183;", "hellip;", "\x81"};
  // One-byte markers and bodies with a zero byte take the line-break stage
  // on its own; longer ones are found in the same pass as the tags: one
  // that is a tag, breaks one up, ends on its ">", lies inside an
  // "&nbsp;", begins with "&" or a lead byte, or holds a line end.
  static const char* const kMarkers[] = {"",   "<br />", "p",   "\xA1", "&",    "<i>",
                                         "<p", "b>",     "sp",  "nb",    "p;",   "&nbsp;",
                                         "&a", "\xA1\xB0", "\xB0<", "\r\n", ">\n", "\n<"};
  std::mt19937 random(424242);
  for (int i = 0; i < 80000; ++i) {
    std::string body;
    for (size_t n = random() % 16; n > 0; --n) {
      const char* piece = kPieces[random() % std::size(kPieces)];
      body += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    const char* marker = kMarkers[random() % std::size(kMarkers)];
    ASSERT_EQ(reference::CleanChapterText(body, marker),
              CleanChapterText(body, marker))
        << Hex(body) << " with marker " << Hex(marker);
  }
}

}  // namespace
}  // namespace pagewick
