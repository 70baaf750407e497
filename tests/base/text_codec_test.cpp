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

}  // namespace
}  // namespace pagewick
