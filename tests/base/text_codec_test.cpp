#include "base/text_codec.h"

#include <gtest/gtest.h>

namespace pagewick {
namespace {

TEST(TextCodecTest, Utf8ToGbk) {
  struct {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},   // 中文
      {"\xE2\x80\x9C", "\xA1\xB0"},                        // “
      {"\xC2\xB7", "\xA1\xA4"},                            // ·
      {"a\xF0\x9F\x98\x80" "b", "a?b"},                    // emoji: GBK lacks it
      {"\xE0\xB8\x81", "?"},                               // Thai ko kai
      {"x\xFFy", "x?y"},                                   // malformed
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.gbk, Utf8ToGbk(c.utf8)) << c.utf8;
  }
}

TEST(TextCodecTest, GbkToUtf8ReplacesBadBytesAndDropsNothing) {
  struct {
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"", ""},
      {"\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"\xFF" "a", "\xEF\xBF\xBD" "a"},                   // bad byte at the start
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                 // in the middle
      {"ab\xD6", "ab\xEF\xBF\xBD"},                       // lead byte cut off at the end
      {std::string("\0z", 2), std::string("\0z", 2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.utf8, GbkToUtf8(c.gbk)) << c.gbk;
  }
}

TEST(TextCodecTest, Utf16ToGbkConvertsUnitByUnit) {
  EXPECT_EQ("A\xD6\xD0", Utf16ToGbk(u"A\u4E2D"));
  EXPECT_EQ(std::string("\0", 1), Utf16ToGbk(std::u16string(1, u'\0')));
  // A surrogate pair is two characters GBK lacks, not one.
  EXPECT_EQ("??", Utf16ToGbk(u"\U0001F600"));
  EXPECT_EQ("a?b", Utf16ToGbk(std::u16string{u'a', 0xDC00, u'b'}));
  EXPECT_EQ("?", Utf16ToGbk(u"\u0E01"));
}

// The private-use characters of code page 936: the corners of each
// user-defined area, the first and last of the scattered holes, and a hole
// that GB18030 gave a real character since (A8BC) but code page 936 keeps.
TEST(TextCodecTest, UnassignedGbkCodesAreThePrivateUseCharactersOfCodePage936) {
  struct {
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"\xAA\xA1", "\xEE\x80\x80"},                 // U+E000
      {"\xAF\xFE", "\xEE\x88\xB3"},                 // U+E233
      {"\xF8\xA1", "\xEE\x88\xB4"},                 // U+E234
      {"\xFE\xFE", "\xEE\x93\x85"},                 // U+E4C5
      {"\xA1\x40", "\xEE\x93\x86"},                 // U+E4C6
      {"\xA1\x80", "\xEE\x94\x85"},                 // U+E505: 0x7F is no trail byte
      {"\xA7\xA0", "\xEE\x9D\xA5"},                 // U+E765
      {"\xA2\xAB", "\xEE\x9D\xA6"},                 // U+E766, the first hole
      {"\xA8\xBC", "\xEE\x9F\x87"},                 // U+E7C7
      {"\xFE\x80", "\xEE\xA1\x84"},                 // U+E844: 0x7F is no trail byte
      {"\xFE\xA0", "\xEE\xA1\xA4"},                 // U+E864, the last
      {"a\xA2\xAB\xD6\xD0z", "a\xEE\x9D\xA6\xE4\xB8\xAD" "z"},
      {"\xFF\xAA\xA1", "\xEF\xBF\xBD\xEE\x80\x80"},   // bad byte before
      {"\xAA\xA1\xD6", "\xEE\x80\x80\xEF\xBF\xBD"},   // lead byte cut off after
      {"\xAA\x30", "\xEF\xBF\xBD" "0"},               // no trail byte: no code
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.utf8, GbkToUtf8WithPrivateUse(c.gbk)) << c.gbk;
    if (c.utf8.find("\xEF\xBF\xBD") == std::string::npos) {
      EXPECT_EQ(c.gbk, Utf8ToGbkWithPrivateUse(c.utf8)) << c.gbk;
    }
  }
  // Beyond U+E864 GBK has nothing: "?" as for every character it lacks.
  EXPECT_EQ("?", Utf8ToGbkWithPrivateUse("\xEE\xA1\xA5"));
  EXPECT_EQ("?", Utf8ToGbkWithPrivateUse("\xEF\xA3\xBF"));  // U+F8FF
}

TEST(TextCodecTest, EveryTwoByteCodeSurvivesTheRoundTrip) {
  std::string all;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      all += static_cast<char>(lead);
      all += static_cast<char>(trail);
    }
  }
  const std::string utf8 = GbkToUtf8WithPrivateUse(all);
  EXPECT_EQ(std::string::npos, utf8.find("\xEF\xBF\xBD"));
  EXPECT_EQ(all, Utf8ToGbkWithPrivateUse(utf8));
  // The plain conversions keep their policy for these codes.
  EXPECT_EQ("\xEF\xBF\xBD\xEF\xBF\xBD", GbkToUtf8("\xAA\xA1"));
  EXPECT_EQ("?", Utf8ToGbk("\xEE\x80\x80"));
}

}  // namespace
}  // namespace pagewick
