#include "fetch/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"

namespace pagewick {
namespace {

TEST(TextEncodingTest, Utf8ToSystemText) {
  struct {
    const char* name;
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"empty", "", ""},
      {"ascii", "<p>Hello</p>\r\n", "<p>Hello</p>\r\n"},
      {"chinese", "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0", "\xB5\xDA\xD2\xBB\xD5\xC2"},  // 第一章
      {"two-byte unit", "\xC2\xB7", "\xA1\xA4"},                                        // ·
      {"zero bytes pass", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"overlong zero", "a\xC0\x80" "b", std::string("a\0b", 3)},
      {"byte-order mark is a character GBK lacks", "\xEF\xBB\xBF" "a", "?a"},
      {"character GBK lacks", "x\xE0\xB8\x81y", "x?y"},  // Thai ko kai
      {"four-byte character", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"four-byte at the end", "\xE4\xB8\xAD\xF0\xA0\x80\x80", "\xD6\xD0?"},
      {"stray continuation byte first", "\x80\x80", std::string(1, '\0')},
      // Malformed input gives empty text, wherever it sits.
      {"GBK page", "\xB5\xDA\xD2\xBB\xD5\xC2", ""},
      {"bad byte at the start", "\xE4" "abc", ""},
      {"bad byte in the middle", "ab\xE4\xB8" "c", ""},
      {"cut at the end", "abc\xE4\xB8", ""},
      {"lone lead at the end", "abc\xC2", ""},
      {"four-byte lead cut short", "\xF0\x9F\x98", "?"},
      {"four-byte lead cut short is a three-byte unit", "\xF0\x9F\x98" "a", "?a"},
      {"four-byte lead with a bad fourth byte", "\xF0\x9F\x98" "a\x80", ""},
      {"four-byte lead beyond F4", "\xF5\x80\x80\x80", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.gbk, Utf8ToSystemText(c.utf8)) << c.name;
  }
}

// Every 16-bit character, written as a three-byte unit, comes out as
// Utf16ToGbk makes it; ASCII also as a single byte.
TEST(TextEncodingTest, AgreesWithUtf16ToGbkForEveryCharacter) {
  std::u16string units;
  std::string utf8;
  for (uint32_t u = 0; u < 65536; ++u) {
    units += static_cast<char16_t>(u);
    utf8 += static_cast<char>(0xE0 | u >> 12);
    utf8 += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (u & 0x3F));
  }
  EXPECT_EQ(Utf16ToGbk(units), Utf8ToSystemText(utf8));
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(Utf16ToGbk(units.substr(0, 0x80)), Utf8ToSystemText(ascii));
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A page holding every character: the lossless reading keeps each one, and
// gives the window's reading back exactly.
TEST(TextEncodingTest, LosslessReadingOfEveryCharacter) {
  std::string page;
  for (char32_t c = 1; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 31)) {
    if (c < 0xD800 || c > 0xDFFF) page += Utf8Of(c);
  }
  const std::string lossless = Utf8PageToLosslessGbk(page);
  EXPECT_TRUE(lossless == Utf8ToLosslessGbk(page));
  EXPECT_TRUE(LosslessGbkToUtf8(lossless) == page);
  EXPECT_TRUE(LosslessGbkToGbk(lossless) == Utf8ToSystemText(page));
}

// What the window reads oddly, the lossless reading reads the same way.
TEST(TextEncodingTest, LosslessReadingOfOddUnits) {
  const std::string pages[] = {
      "a\xC0\x80" "b",           // overlong zero
      "\xED\xA0\x80x",           // a surrogate unit
      "\x80\x80",                 // a stray continuation byte first
      "\xF0\x9F\x98" "a",         // a four-byte lead cut short
      "ab\xE4\xB8" "c",            // malformed: empty
  };
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    EXPECT_EQ(LosslessGbkToGbk(Utf8PageToLosslessGbk(page)), Utf8ToSystemText(page));
  }
}

}  // namespace
}  // namespace pagewick
