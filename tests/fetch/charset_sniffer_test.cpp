#include "fetch/charset_sniffer.h"

#include <gtest/gtest.h>

#include <string>

namespace pagewick {
namespace {

TEST(CharsetSnifferTest, LabelsAndParameters) {
  struct {
    const char* contentType;
    const char* parameter;
  } cases[] = {
      {"text/html; charset=GBK", "GBK"},
      {"text/html;charset=\"utf-8\"", "utf-8"},
      {"text/html; Charset = 'gb2312' ; x=y", "gb2312"},
      {"text/html", ""},
      {"text/html; charset=", ""},
      {"charset", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    EXPECT_EQ(CharsetParameter(c.contentType), c.parameter);
  }
  EXPECT_EQ(EncodingForLabel(" UTF8 "), SiteEncoding::kUtf8);
  EXPECT_EQ(EncodingForLabel("\"GB18030\""), SiteEncoding::kGbk);
  EXPECT_EQ(EncodingForLabel("x-gbk"), SiteEncoding::kGbk);
  EXPECT_EQ(EncodingForLabel("big5"), std::nullopt);
  EXPECT_EQ(EncodingForLabel(""), std::nullopt);
}

TEST(CharsetSnifferTest, MetaCharsetTakesTheFirstTagThatNamesOne) {
  struct {
    std::string page;
    const char* charset;
  } cases[] = {
      {"<head><meta charset=\"gbk\"></head>", "gbk"},
      {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=gb2312\">", "gb2312"},
      {"<meta name=x><meta charset=utf-8><meta charset=gbk>", "utf-8"},
      {"<meta name=\"charset\"><p>charset=gbk</p>", ""},  // not inside a meta tag's value
      {"<meta charset=", ""},
      {"charset=gbk", ""},
      {std::string(70000, ' ') + "<meta charset=gbk>", ""},  // beyond the scanned head
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page.substr(0, 80));
    EXPECT_EQ(MetaCharset(c.page), c.charset);
  }
}

TEST(CharsetSnifferTest, WellFormedUtf8) {
  struct {
    std::string text;
    bool wellFormed;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},           // 中文
      {"\xF0\x9F\x98\x80", true},                    // an emoji
      {"\xD6\xD0\xCE\xC4", false},                   // 中文 in GBK
      {"\xC0\x80", false},                           // overlong
      {"\xED\xA0\x80", false},                       // a surrogate
      {"\xF4\x90\x80\x80", false},                   // beyond U+10FFFF
      {"ok\xE4\xB8", false},                         // cut at the end
      {"\x80ok", false},                             // stray byte at the start
      {"o\xFFk", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(IsWellFormedUtf8(c.text), c.wellFormed);
  }
}

TEST(CharsetSnifferTest, HeaderThenMetaThenContent) {
  const std::string gbkPage = "<meta charset=\"gbk\">\xD6\xD0";
  const std::string utf8Page = "<p>\xE4\xB8\xAD</p>";
  struct {
    const char* contentType;
    std::string page;
    SiteEncoding encoding;
    CharsetClue clue;
  } cases[] = {
      {"text/html; charset=utf-8", gbkPage, SiteEncoding::kUtf8, CharsetClue::kHeader},
      {"text/html; charset=big5", gbkPage, SiteEncoding::kGbk, CharsetClue::kMeta},
      {"text/html", gbkPage, SiteEncoding::kGbk, CharsetClue::kMeta},
      {"", utf8Page, SiteEncoding::kUtf8, CharsetClue::kContent},
      {"", "<p>\xD6\xD0</p>", SiteEncoding::kGbk, CharsetClue::kContent},
      {"", "", SiteEncoding::kUtf8, CharsetClue::kContent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.contentType) + " | " + testing::PrintToString(c.page));
    const CharsetGuess guess = SniffCharset(c.contentType, c.page);
    EXPECT_EQ(guess.encoding, c.encoding);
    EXPECT_EQ(guess.clue, c.clue);
  }
}

}  // namespace
}  // namespace pagewick
