#include "book/book_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// A book written piece by piece, each piece ending where a line end
// follows or in one, has the bytes of its whole text: a lead byte or a
// CR at a piece's end, a line end split between two pieces, codes.
TEST(BookTextTest, PiecesGiveTheBytesOfTheWholeText) {
  const std::vector<std::vector<std::string>> books = {
      {},
      {"\xB5\xDA"},
      {"\xB5\xDA\x81", "\n\rbody\xB5", "\n\r"},              // lead bytes before the breaks
      {"title\r", "\n\rbody\r", "\n\r\n", "\r"},               // CR LF across pieces
      {"a\n", "\n\r", "\r\n", "\n"},                            // line ends on both sides
      {"\x95\x32\x82\x36", "\n\r\x95\x32\x82\x36\xB5\xDA", "\n\r\xFF\x80"},  // codes
      {"\xA1\xA1text\r\n", "\xB5\xDA" "2\xD5\xC2\r\n", "\r\n\x81"},  // the book layout's blocks
  };
  const struct {
    TextBookBytes::Form form;
    std::string (*whole)(const std::string&);
  } forms[] = {
      {TextBookBytes::Form::kGbk,
       [](const std::string& t) { return TextFileBytes(t, BookFormat::kTxt); }},
      {TextBookBytes::Form::kUtf8Lf,
       [](const std::string& t) { return TextFileBytes(t, BookFormat::kTxtUtf8); }},
      {TextBookBytes::Form::kUtf8, [](const std::string& t) { return LosslessGbkToUtf8(t); }},
  };
  for (const auto& pieces : books) {
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    for (const auto& form : forms) {
      SCOPED_TRACE(Hex(whole) + " form " + std::to_string(static_cast<int>(form.form)));
      std::string written;
      TextBookBytes bytes(form.form, [&](std::string_view piece) { written.append(piece); });
      for (const std::string& piece : pieces) bytes.Add(piece);
      EXPECT_EQ(Hex(written), Hex(form.whole(whole)));
    }
  }
}

}  // namespace
}  // namespace pagewick
