/*
 * Checks how a body is split into paragraphs, how a layout strings titles and paragraphs into a
 * plain text book, and how an image's type is told from its bytes. Most texts are written in UTF-8
 * and pass through L into the lossless GBK form that the layout takes and gives. A BookLayout
 * keeps state from call to call, the chapter count and whether a block came before, so the order
 * of the appends decides the output.
 */
#include "book/book_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "book/image_type.h"
#include "support/printable.h"

namespace pagewick {
namespace {

using Lines = std::vector<std::string>;

std::string L(const std::string& utf8) { return Utf8ToLosslessGbk(utf8); }

TEST(BookParagraphsTest, KeepsLinesWithTextWithoutTheirBlanks) {
  struct {
    std::string body;
    Lines paragraphs;
  } cases[] = {
      {"a\n\rb", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\n\r\n\ra\n\r\n\r\n\r", {"a"}},
      {"a\n\n\rb", {"a", "b"}},  // LF, then LF CR
      {"", {}},
      {"\r", {}},
      {"   \n\r　　\n\r&nbsp;&emsp;", {}},
      {"  \t一 二　 \n\r", {"一 二"}},
      {"&nbsp;&nbsp;&emsp;　a&ensp;", {"a"}},
      {"&nbspa", {"&nbspa"}},
      {"𠮷", {"𠮷"}},
  };
  for (const auto& c : cases) {
    // The expected lines pass through L too: the result is lossless GBK, which equals the table's
    // UTF-8 only where a line is plain ASCII.
    Lines expected;
    for (const std::string& line : c.paragraphs) expected.push_back(L(line));
    EXPECT_EQ(expected, BookParagraphs(L(c.body))) << c.body;
  }
  // A stray lead byte before a line end stands alone: the line ends there,
  // as the UTF-8 book reads it.
  const std::string odd("\xD5\x0A" "b", 3);
  // A trail byte is 0x40 or above, so 0x0A cannot belong to 0xD5. Taken as a pair, the two would
  // swallow the line end and leave one paragraph.
  EXPECT_EQ((Lines{"\xD5", "b"}), BookParagraphs(odd));
  const std::string crLf("\xBC\xD7\x81\r\n\xD2\xD2", 7);  // 甲 0x81 CR LF 乙
  EXPECT_EQ((Lines{"\xBC\xD7\x81", "\xD2\xD2"}), BookParagraphs(crLf));
}

TEST(BookLayoutTest, BlocksWithOneEmptyLineBetweenAndOneLineBreakAtTheEnd) {
  struct {
    BookLayout::LineEnd lineEnd;
    const char* eol;
  } kinds[] = {{BookLayout::LineEnd::kCrLf, "\r\n"}, {BookLayout::LineEnd::kLf, "\n"}};
  for (const auto& kind : kinds) {
    BookLayout layout(kind.lineEnd);
    std::string out;
    layout.AppendChapter(&out, L("序章 "), L("&emsp;&emsp;开始。 \n\r\n\r"));
    layout.AppendVolume(&out, L(" 第一卷\r\n风起 "));
    layout.AppendVolume(&out, L("　"));  // no name, no block
    layout.AppendChapter(&out, L("第1章 山路"),
                         L("&nbsp;&nbsp;&nbsp;&nbsp;他抬起头。\n\r\n\r　　  陈二狗没有说话\r\n\t\r夜色 渐深\r"));
    const std::string flushed = out;
    out.clear();
    // The count goes by calls, not by titles: the second chapter calls itself 第1章, yet this one,
    // the third call, becomes 第3章. The skipped volume above left neither a block nor a second
    // empty line.
    layout.AppendChapter(&out, L(" \r\n"), L(""));
    const std::string eol = kind.eol;
    EXPECT_EQ(Hex(L("序章" + eol + "　　开始。" + eol + eol +
                    "第一卷 风起" + eol + eol +
                    "第1章 山路" + eol + "　　他抬起头。" + eol + "　　陈二狗没有说话" + eol +
                    "　　夜色 渐深" + eol)),
              Hex(flushed));
    // Written out between calls, the next block still begins with the
    // empty line; a title without text is 第N章.
    EXPECT_EQ(Hex(L(eol + "第3章" + eol)), Hex(out));
  }
}

TEST(BookLayoutTest, TheFirstBlockHasNoEmptyLineBeforeIt) {
  BookLayout layout(BookLayout::LineEnd::kLf);
  std::string out;
  layout.AppendVolume(&out, "V");
  // With an empty body the block is the title line alone.
  layout.AppendChapter(&out, "T", "");
  EXPECT_EQ("V\n\nT\n", out);
}

TEST(ImageTypeTest, ReadsTheTypeFromTheBytes) {
  struct {
    std::string bytes;
    ImageType type;
    std::string mediaType;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0rest", ImageType::kJpeg, "image/jpeg"},
      {"\x89PNG\r\n\x1A\nrest", ImageType::kPng, "image/png"},
      {"GIF87a", ImageType::kGif, "image/gif"},
      {"GIF89a..", ImageType::kGif, "image/gif"},
      {"\x89PNG\r\n", ImageType::kUnknown, ""},
      {"<html>", ImageType::kUnknown, ""},
      {"RIFF\x10\x00\x00\x00WEBPVP8 ", ImageType::kUnknown, ""},
      {"", ImageType::kUnknown, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, ImageTypeOf(c.bytes)) << Hex(c.bytes);
    // An unknown type has an empty media type, which callers can test for.
    EXPECT_EQ(c.mediaType, MediaTypeOf(ImageTypeOf(c.bytes))) << Hex(c.bytes);
  }
}

}  // namespace
}  // namespace pagewick
