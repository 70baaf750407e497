#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pagewick {
namespace {

// What would act on a screen is shown as an escape; everything that shows
// stays as it is.
TEST(VisibleTextTest, ControlAndBidiCharactersAreEscaped) {
  struct {
    std::string text, shown;
  } cases[] = {
      {"第一章 破局", "第一章 破局"},
      {"\x1B[2J标题", "\\x1B[2J标题"},
      {"a\x07", "a\\x07"},
      {"tab\tline\nend\r", "tab\\x09line\\x0Aend\\x0D"},
      {"\x7F", "\\x7F"},
      {"名\u202Etxt.exe", "名\\u202Etxt.exe"},
      {"\u2066x\u2069\u200F\u061C", "\\u2066x\\u2069\\u200F\\u061C"},
      {"\u0085next", "\\u0085next"},                     // a C1 control
      {"\xFF" "ab\xE4\xB8", "\\xFFab\\xE4\\xB8"},         // bytes that start no character
      {"😀 \u00A0 \u200D", "😀 \u00A0 \u200D"},          // joiners and blanks show
      {"C:\\path", "C:\\path"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VisibleText(c.text), c.shown) << c.text;
  }
}

}  // namespace
}  // namespace pagewick
