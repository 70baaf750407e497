#include "base/lossless_gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/mixed_bytes.h"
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
      {"emoji", "a\xF0\x9F\x98\x80" "b", "a\x90\x36\x9F\x32" "b", "a?b"},  // U+1F600
      {"extension B", "\xF0\xA0\x80\x80", "\x90\x38\xAD\x32", "?"},           // U+20000
      {"BMP character GBK lacks", "\xE9\xBF\x8F", "\x89\x33\xE8\x31", "?"},  // U+9FCF
      {"malformed byte", "\xFF", "\x8B\x34\x99\x33", "?"},                    // U+FFFD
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

// No code holds a byte that ends a line for a pattern (0x85 among them):
// the first and third bytes of every code are 0x86 and above.
TEST(LosslessGbkTest, NoCodeHoldsALineEnd) {
  for (char32_t c : {char32_t{0x1F631}, char32_t{0xC4E0}, char32_t{0xF617}, char32_t{0x2000B},
                     char32_t{0x10FFFF}}) {
    std::string code;
    AppendLosslessCode(&code, c);
    ASSERT_EQ(code.size(), 4u);
    for (unsigned char b : code) EXPECT_NE(b, 0x85) << Hex(code);
    EXPECT_EQ(LosslessCodeAt(code, 0), static_cast<long>(c)) << Hex(code);
  }
}

// A GBK page is its bytes: a lead byte and a digit become a raw pair's code,
// which the window's bytes give back exactly and the UTF-8 reading decodes
// as GB18030 does.
TEST(LosslessGbkTest, WindowBytesComeBackAsTheyWere) {
  struct {
    const char* name;
    std::string bytes;  // the window's bytes
    std::string utf8;   // LosslessGbkToUtf8 of their lossless form
  } cases[] = {
      {"plain GBK", "\xBC\xD7<b>\xD2\xD2", "\xE7\x94\xB2<b>\xE4\xB9\x99"},
      {"GB18030 BMP", "\xBC\xD7\x81\x30\x84\x32\xD2\xD2", "\xE7\x94\xB2\xC2\xA0\xE4\xB9\x99"},
      {"GB18030 beyond U+FFFF", "\xBC\xD7\x94\x39\xFC\x36\xD2\xD2",
       "\xE7\x94\xB2\xF0\x9F\x98\x80\xE4\xB9\x99"},
      {"digits in the upper planes", "\xBC\xD7\xB0" "1\xB0" "2\xD2\xD2",
       "\xE7\x94\xB2\xF1\xB2\xB7\x84\xE4\xB9\x99"},
      {"no GB18030 character", "\xFE\x39\xFE\x39", "\xEF\xBF\xBD" "9\xEF\xBF\xBD" "9"},
      {"lone pair at the start", "\x81" "0x", "\xEF\xBF\xBD" "0x"},
      {"pair at the end", "x\xFE" "9", "x\xEF\xBF\xBD" "9"},
      {"lead byte alone at the end", "x\x81", "x\xEF\xBF\xBD"},
      {"a code's own bytes", "\x90\x36\x9F\x32", "\xF0\x91\xBA\xB6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string lossless = WindowBytesToLossless(c.bytes);
    EXPECT_EQ(Hex(LosslessGbkToGbk(lossless)), Hex(c.bytes));
    EXPECT_EQ(Hex(LosslessGbkToUtf8(lossless)), Hex(c.utf8));
  }
  // No raw pair reads as a character's code.
  EXPECT_EQ(LosslessCodeAt(WindowBytesToLossless("\x94\x39\xFC\x36"), 0), -1);
}

// Texts joined or cut by the rules read as the window's bytes: a lead byte
// and digit that a deletion joined are escaped, codes stay; a lone lead
// byte at a text's end keeps the next text's bytes from being its trail.
TEST(LosslessGbkTest, JoinedTextsReadAsTheWindowsBytes) {
  std::string emoji;
  AppendLosslessCode(&emoji, 0x1F600);
  std::string joined = "a\x81" "0" + emoji + "\x84" "2";
  EscapeRawPairs(&joined);
  EXPECT_EQ(Hex(joined), Hex(WindowBytesToLossless("a\x81" "0") + emoji +
                             WindowBytesToLossless("\x84" "2")));
  EXPECT_EQ(Hex(LosslessGbkToGbk(joined)), Hex("a\x81" "0?\x84" "2"));
  std::string plain = "a\xBC\xD7" + emoji;
  EscapeRawPairs(&plain);
  EXPECT_EQ(Hex(plain), Hex("a\xBC\xD7" + emoji));

  std::string lone = "x\x81";
  SealLoneLeadByte(&lone);
  EXPECT_TRUE(HasLosslessCode(lone));
  const std::string next = WindowBytesToLossless("\x86\x30\x89\x32");
  EXPECT_EQ(Hex(LosslessGbkToGbk(lone + next)), Hex("x\x81\x86\x30\x89\x32"));
  EXPECT_EQ(Hex(LosslessGbkToUtf8(lone)), Hex("x\xEF\xBF\xBD"));
  std::string whole = "x\xBC\xD7";
  SealLoneLeadByte(&whole);
  EXPECT_EQ(Hex(whole), Hex("x\xBC\xD7"));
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
    // A code reads as one character (a raw pair's as U+FFFD and its digit);
    // a lead byte and digit twice that are no code read as four.
    if (i + 4 <= text.size() && LosslessGbkToUtf8(text.substr(i, 4)).size() <= 4) return true;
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
      {"a code at the start", "\x95\x32\x92\x36", true},
      {"a code at the end of a long text", std::string(21, 'a') + "\x95\x32\x92\x36", true},
      {"a code after a character", "\xB5\xDA\x95\x32\x92\x36", true},
      {"a trail byte before a digit", "\xB5\xDA" "1\x82" "1", false},
      {"a code shifted by one lead byte", "\xB5\x95\x32\x92\x36", false},
      {"shifted by three lead bytes", "\xB5\xDA\xB5\x95\x32\x92\x36", false},
      {"after an odd run ended by ascii", "\xB5\xDA\xB5" "a\x95\x32\x92\x36", true},
      {"a code cut short", "\x95\x32\x92", false},
      {"beyond the last code point", "\xFE\x39\xFE\x39", false},
      {"a word of digits then a code", "12345678\x95\x32\x92\x36", true},
      {"the code across two words", "abcdef\x95\x32\x92\x36" "xyz", true},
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
    const std::string text = MixedBytes(alphabet, round % 60, &seed);
    ASSERT_EQ(HasLosslessCode(text), HasCodeCharacterByCharacter(text)) << Hex(text);
  }
}

// The escaping and the sealing as a reading from the start makes them, byte
// by byte: a lead byte takes the byte after it; a lead byte and a digit
// there are a raw pair (escaped), and in lossless text a code is one unit.
std::string EscapedByteByByte(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x81 || byte == 0xFF || i + 1 == bytes.size()) {
      out += bytes[i++];
    } else if (bytes[i + 1] >= '0' && bytes[i + 1] <= '9') {
      // The raw pair's code: value 0x110000 + (lead - 0x81) * 10 + digit.
      const uint32_t v = 0x110000 + (byte - 0x81u) * 10 + (bytes[i + 1] - '0');
      out += static_cast<char>(0x86 + v / 1210 / 10);
      out += static_cast<char>('0' + v / 1210 % 10);
      out += static_cast<char>(0x86 + v % 1210 / 10);
      out += static_cast<char>('0' + v % 10);
      i += 2;
    } else {
      out.append(bytes.substr(i, 2));
      i += 2;
    }
  }
  return out;
}

// Whether text[i, i + 4) is a code: lead 0x86-0xFE, digit, lead, digit,
// with a value below that of the last lone lead byte's.
bool CodeAt(std::string_view text, size_t i) {
  if (i + 4 > text.size()) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(text.data() + i);
  auto lead = [](unsigned char c) { return c >= 0x86 && c <= 0xFE; };
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  if (!lead(b[0]) || !digit(b[1]) || !lead(b[2]) || !digit(b[3])) return false;
  const uint32_t v = ((b[0] - 0x86u) * 10 + (b[1] - '0')) * 1210 + (b[2] - 0x86u) * 10 + (b[3] - '0');
  return v < 0x110000 + 1260 + 126;
}

bool EndsInLoneLeadByte(std::string_view text) {
  size_t i = 0;
  while (i + 1 < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x81 || byte == 0xFF) {
      ++i;
    } else {
      i += CodeAt(text, i) ? 4 : 2;
    }
  }
  const auto last = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  return i + 1 == text.size() && last >= 0x81 && last != 0xFF;
}

// The escaping skips ahead to a byte from 0x80 up before a digit, and the
// sealing looks only at the run of lead bytes at the end; both must give
// what a reading from the start gives, on window bytes and on lossless
// text, wherever a pair falls in the sixteen bytes looked at together.
TEST(LosslessGbkTest, EscapingAndSealingAgreeWithAReadingFromTheStart) {
  const unsigned char alphabet[] = {0x80, 0x81, 0x95, 0xB5, 0xFE, 0x30, 0x32,
                                    0x39, 0x40, 'a',  '\n', 0xFF};
  uint32_t seed = 2027;
  for (int round = 0; round < 20000; ++round) {
    const std::string bytes = MixedBytes(alphabet, round % 61, &seed);
    const std::string escaped = EscapedByteByByte(bytes);
    ASSERT_EQ(Hex(WindowBytesToLossless(bytes)), Hex(escaped)) << Hex(bytes);
    std::string inPlace = bytes;
    const bool coded = EscapeWindowBytes(&inPlace);
    ASSERT_EQ(Hex(inPlace), Hex(escaped)) << Hex(bytes);
    ASSERT_EQ(coded, HasLosslessCode(escaped)) << Hex(bytes);
    ASSERT_EQ(coded, escaped != bytes) << Hex(bytes);
    for (const std::string& text : {bytes, escaped}) {
      std::string sealed = text;
      SealLoneLeadByte(&sealed);
      if (EndsInLoneLeadByte(text)) {
        ASSERT_EQ(Hex(sealed.substr(0, text.size() - 1)), Hex(text.substr(0, text.size() - 1)));
        ASSERT_EQ(sealed.size(), text.size() + 3) << Hex(text);
        // Raw window bytes are no lossless text: only the escaped keep
        // their window bytes (the new code may join a raw pair before it).
        if (text == escaped) {
          ASSERT_EQ(Hex(LosslessGbkToGbk(sealed)), Hex(LosslessGbkToGbk(text))) << Hex(text);
        }
      } else {
        ASSERT_EQ(Hex(sealed), Hex(text));
      }
    }
  }
}

// A part of the window's bytes maps onto the stored text unit for unit: a
// character's code stands for its "?", a raw pair's code for its two bytes,
// a GBK pair for itself; an end inside a unit's bytes maps nowhere.
TEST(LosslessGbkTest, APartOfTheWindowsBytesIsAPartOfTheText) {
  // Window bytes "?" C4 E3 94 39 "a"; stored 4 + 2 + 4 + 1 bytes.
  const std::string text = Utf8ToLosslessGbk("\xF0\x9F\x98\x80\xE4\xBD\xA0") +
                           WindowBytesToLossless("\x94\x39") + "a";
  ASSERT_EQ(Hex(LosslessGbkToGbk(text)), Hex("?\xC4\xE3\x94\x39" "a"));
  struct {
    size_t windowBegin, windowSize;
    bool found;
    size_t begin, size;
  } cases[] = {
      {0, 6, true, 0, 11}, {0, 1, true, 0, 4},  {1, 2, true, 4, 2},   {3, 2, true, 6, 4},
      {6, 0, true, 11, 0}, {2, 3, false, 0, 0}, {3, 1, false, 0, 0},  {5, 2, false, 0, 0},
  };
  for (const auto& c : cases) {
    size_t begin = 0;
    size_t size = 0;
    const bool found = LosslessPartOfWindowPart(text, c.windowBegin, c.windowSize, &begin, &size);
    EXPECT_EQ(c.found, found) << c.windowBegin << "+" << c.windowSize;
    if (!c.found || !found) continue;
    EXPECT_EQ(c.begin, begin) << c.windowBegin << "+" << c.windowSize;
    EXPECT_EQ(c.size, size) << c.windowBegin << "+" << c.windowSize;
  }
}

}  // namespace
}  // namespace pagewick
