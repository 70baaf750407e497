#include "fetch/page_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/lossless_gbk.h"
#include "support/printable.h"

namespace pagewick {
namespace {

// A page made lossless in its own buffer is the page PageToLosslessGbk
// makes, and what it tells of codes is what a look at the text finds: a
// download cuts its pages on that word alone.
TEST(PageTextTest, APageMadeInPlaceIsThePageMadeAnew) {
  struct {
    const char* name;
    SiteEncoding encoding;
    std::string page;
    std::string lossless;
    bool coded;
  } cases[] = {
      {"gbk without a pair", SiteEncoding::kGbk, "<p>\xB5\xDA" "1\xD5\xC2</p>",
       "<p>\xB5\xDA" "1\xD5\xC2</p>", false},
      {"gbk, a pair at the start", SiteEncoding::kGbk, "\x81" "0abc", "\xE2\x30\xE1\x32" "abc",
       true},
      {"gbk, a pair in the middle of a long page",
       SiteEncoding::kGbk, std::string(40, 'a') + "\xB5" "9" + std::string(40, 'b'),
       std::string(40, 'a') + "\xE2\x31\x9D\x31" + std::string(40, 'b'), true},
      {"gbk, a pair at the end", SiteEncoding::kGbk, "\xBC\xD7\xB5" "9", "\xBC\xD7\xE2\x31\x9D\x31",
       true},
      {"gbk, a lone lead byte at the end", SiteEncoding::kGbk, "ab\xB5", "ab\xB5", false},
      {"gbk, empty", SiteEncoding::kGbk, "", "", false},
      {"utf-8 that gbk holds", SiteEncoding::kUtf8, "<p>\xE7\x94\xB2</p>", "<p>\xBC\xD7</p>",
       false},
      {"utf-8 beyond gbk", SiteEncoding::kUtf8, "a\xF0\x9F\x98\x80", "a\x90\x36\x9F\x32", true},
  };
  for (const auto& c : cases) {
    std::string page = c.page;
    const bool coded = MakePageLosslessGbk(&page, c.encoding);
    EXPECT_EQ(Hex(page), Hex(c.lossless)) << c.name;
    EXPECT_EQ(Hex(PageToLosslessGbk(c.page, c.encoding)), Hex(c.lossless)) << c.name;
    EXPECT_EQ(coded, c.coded) << c.name;
    EXPECT_EQ(HasLosslessCode(page), c.coded) << c.name;
  }
}

}  // namespace
}  // namespace pagewick
