/*
 * Checks that CutBookInfo takes a book's author, description and cover address from between marker
 * pairs and cleans each one. One page, converted to lossless GBK, serves the whole test, and only
 * the rules change between calls, so an empty result comes from the markers and not from the page.
 */
#include "rules/book_info.h"

#include <gtest/gtest.h>

#include <string>

#include "base/lossless_gbk.h"
#include "support/printable.h"

namespace pagewick {
namespace {

std::string L(const std::string& utf8) { return Utf8ToLosslessGbk(utf8); }

TEST(BookInfoTest, CutsAndCleansWhatTheMarkersHold) {
  BookRules rules;
  rules.author = {L("<p>作者："), "</p>"};
  rules.description = {"<div id=\"intro\">", "</div>"};
  rules.cover = {"<img src=\"", "\""};
  rules.cleanup.dropText = {L("本站提示：")};
  const std::string page = L(
      "<h1>书</h1><p>作者：<a href=\"/a/\">陈&nbsp;二狗</a> </p>\r\n"
      "<div id=\"intro\">\r\n&emsp;&emsp;本站提示：一个<b>&ldquo;妖孽&rdquo;</b>的人生。<br/>\r\n</div>\r\n"
      "<img src=\" /files/cover 1.jpg \r\n\" alt=\"\">");
  const BookInfo info = CutBookInfo(page, rules);
  // The non-breaking space inside the name goes as well as the tags, while the cover address loses
  // only its outer blanks and keeps the space in "cover 1.jpg".
  EXPECT_EQ(Hex(L("陈二狗")), Hex(info.author));
  EXPECT_EQ(Hex(L("一个“妖孽”的人生。")), Hex(info.description));
  EXPECT_EQ("/files/cover 1.jpg", info.coverAddress);

  // A pair with a marker unset, or whose start is missing, gives nothing.
  rules.author.end.clear();
  rules.description.start = "<div id=\"none\">";
  const BookInfo none = CutBookInfo(page, rules);
  EXPECT_EQ("", none.author);
  EXPECT_EQ("", none.description);
  EXPECT_EQ("", CutBookInfo(page, BookRules()).coverAddress);
}

}  // namespace
}  // namespace pagewick
