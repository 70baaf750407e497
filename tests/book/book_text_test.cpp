#include "book/book_text.h"

#include <gtest/gtest.h>

#include "base/lossless_gbk.h"
#include "support/printable.h"

namespace pagewick {
namespace {

TEST(BookTextTest, LineEndsBecomeOneLf) {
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

// One text gives both files: the window's bytes with "?" where GBK lacks a
// character, and every character in UTF-8.
TEST(BookTextTest, OneTextGivesBothFiles) {
  // 第😀, LF CR, 𠀀 and the euro sign (0x80 in the window's GBK).
  const std::string text = Utf8ToLosslessGbk("\xE7\xAC\xAC\xF0\x9F\x98\x80\n\r\xF0\xA0\x80\x80\xE2\x82\xAC");
  EXPECT_EQ(Hex(TextFileBytes(text, BookFormat::kTxt)), Hex("\xB5\xDA?\n\r?\x80"));
  EXPECT_EQ(TextFileBytes(text, BookFormat::kTxtUtf8),
            "\xE7\xAC\xAC\xF0\x9F\x98\x80\n\xF0\xA0\x80\x80\xE2\x82\xAC");
  // GBK bytes that are no character stay in the window's file.
  EXPECT_EQ(Hex(TextFileBytes("a\xFF" "b", BookFormat::kTxt)), Hex("a\xFF" "b"));
}

}  // namespace
}  // namespace pagewick
