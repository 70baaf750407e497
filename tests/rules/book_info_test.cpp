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

TEST(BookInfoTest, TheStatusIsCutAsALabelAndSaysWhetherTheNovelIsFinished) {
  BookRules rules;
  rules.status = {L("状态："), "</span>"};
  struct {
    const char* page;    // UTF-8
    const char* status;  // UTF-8, as cut
    bool finished;
  } cases[] = {
      {"<span>状态：连载中</span>", "连载中", false},
      {"<span>状态：已完结</span>", "已完结", true},
      {"<span>状态：<b>完结</b> </span>", "完结", true},
      {"<span>状态：全本完本</span>", "全本完本", true},
      {"<span>状态：未完结</span>", "未完结", false},
      {"<span>状态：未完本，已完结</span>", "未完本，已完结", true},
      {"<span>状态：连载中（未完本）</span>", "连载中（未完本）", false},
      {"<span>完结</span>", "", false},  // the start marker is not on the page
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const BookInfo info = CutBookInfo(L(c.page), rules);
    EXPECT_EQ(Hex(L(c.status)), Hex(info.status));
    EXPECT_EQ(c.finished, StatusSaysFinished(info.status));
  }
  // In GBK the trail byte of one character and the bytes after it can
  // spell others: 磐瓯尽 is C5 CD EA B1 BE A1, whose middle is 完本's bytes.
  EXPECT_FALSE(StatusSaysFinished("\xC5\xCD\xEA\xB1\xBE\xA1"));
}

}  // namespace
}  // namespace pagewick
