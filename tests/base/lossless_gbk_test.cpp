#include "base/lossless_gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/printable.h"

namespace pagewick {
namespace {

TEST(LosslessGbkTest, Texts) {
  struct {
    const char* name;
    std::string utf8;      // what the text holds
    std::string lossless;  // Utf8ToLosslessGbk
    std::string gbk;       // LosslessGbkToGbk: the window's bytes
  } cases[] = {
      {"ascii", "a<b>\r\n", "a<b>\r\n", "a<b>\r\n"},
      {"chinese", "\xE7\xAC\xAC\xE4\xB8\x80", "\xB5\xDA\xD2\xBB", "\xB5\xDA\xD2\xBB"},  // 第一
      {"euro is 0x80", "\xE2\x82\xAC", "\x80", "\x80"},
      {"emoji", "a\xF0\x9F\x98\x80" "b", "a\x8B\x31\xFE\x32" "b", "a?b"},  // U+1F600
      {"extension B", "\xF0\xA0\x80\x80", "\x8B\x34\x84\x32", "?"},           // U+20000
      {"BMP character GBK lacks", "\xE9\xBF\x8F", "\x84\x32\xBC\x31", "?"},  // U+9FCF
      {"malformed byte", "\xFF", "\x86\x32\x82\x33", "?"},                    // U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Utf8ToLosslessGbk(c.utf8)), Hex(c.lossless));
    EXPECT_EQ(Hex(LosslessGbkToGbk(c.lossless)), Hex(c.gbk));
    if (std::string(c.name) != "malformed byte") {
      EXPECT_EQ(Hex(LosslessGbkToUtf8(c.lossless)), Hex(c.utf8));
    }
    EXPECT_EQ(HasLosslessCode(c.lossless), c.lossless != c.gbk);
  }
}

// Bytes that are no character stay as they are in the window's bytes and
// read as U+FFFD, never as a code.
TEST(LosslessGbkTest, BadBytesStay) {
  const std::string bytes = "\x81\x7F" "a\xFF\x81";
  EXPECT_EQ(Hex(LosslessGbkToGbk(bytes)), Hex(bytes));
  EXPECT_EQ(LosslessGbkToUtf8(bytes), "\xEF\xBF\xBD\x7F" "a\xEF\xBF\xBD\xEF\xBF\xBD");
  // A lead byte and a digit that are no code in range stay bytes.
  const std::string beyond = "\xFE\x39\xFE\x39";
  EXPECT_EQ(LosslessCodeAt(beyond, 0), -1);
  EXPECT_EQ(LosslessGbkToGbk(beyond), beyond);
}

// The check character by character from the text's start, as the window's
// reading goes: a lead byte takes the byte after it, and a code stands only
// where a character begins.
bool HasCodeCharacterByCharacter(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x81 || byte == 0xFF) {
      ++i;
      continue;
    }
    if (LosslessCodeAt(text, i) >= 0) return true;
    i += 2;
  }
  return false;
}

// The check skips ahead to digits; what it finds must be what a reading
// from the start finds, wherever the digit falls in a run of lead bytes.
TEST(LosslessGbkTest, ACodeIsFoundOnlyWhereACharacterBegins) {
  struct {
    const char* name;
    std::string text;
    bool code;
  } cases[] = {
      {"empty", "", false},
      {"digits after ascii", "abc1234567", false},
      {"a code at the start", "\x95\x32\x82\x36", true},
      {"a code at the end of a long text", std::string(21, 'a') + "\x95\x32\x82\x36", true},
      {"a code after a character", "\xB5\xDA\x95\x32\x82\x36", true},
      {"a trail byte before a digit", "\xB5\xDA" "1\x82" "1", false},
      {"a code shifted by one lead byte", "\xB5\x95\x32\x82\x36", false},
      {"shifted by three lead bytes", "\xB5\xDA\xB5\x95\x32\x82\x36", false},
      {"after an odd run ended by ascii", "\xB5\xDA\xB5" "a\x95\x32\x82\x36", true},
      {"a code cut short", "\x95\x32\x82", false},
      {"beyond the last code point", "\xFE\x39\xFE\x39", false},
      {"a word of digits then a code", "12345678\x95\x32\x82\x36", true},
      {"the code across two words", "abcdef\x95\x32\x82\x36" "xyz", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasLosslessCode(c.text), c.code) << c.name;
    EXPECT_EQ(HasCodeCharacterByCharacter(c.text), c.code) << c.name;
  }
}

TEST(LosslessGbkTest, TheCheckAgreesWithAReadingFromTheStartOnMixedBytes) {
  // Lead bytes, digits and ASCII in every order: the bytes where a shift of
  // one byte turns a code into no code.
  const unsigned char alphabet[] = {0x81, 0x95, 0xB5, 0xFE, 0x30, 0x32,
                                    0x36, 0x39, 'a',  '\n', 0xFF};
  uint32_t seed = 12345;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int size = round % 40;
    for (int i = 0; i < size; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += static_cast<char>(alphabet[(seed >> 16) % sizeof alphabet]);
    }
    ASSERT_EQ(HasLosslessCode(text), HasCodeCharacterByCharacter(text)) << Hex(text);
  }
}

}  // namespace
}  // namespace pagewick
