#include "base/lossless_gbk.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace pagewick
