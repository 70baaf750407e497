// The window keeps the paging section of setup.ini as it is when it writes
// its own keys at the end.
#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>

#include "form_fixture.h"
#include "settings/paging_rules.h"
#include "support/default_setup_ini.h"

namespace pagewick {
namespace {

const char* const kWindowSection = kDefaultSetupIniUtf8;

const char kPagingSection[] =
    "[分页]\r\n"
    "; chapter pages of this site end in _2.html, _3.html\r\n"
    "章节下页开始=<a id=\"pager_next\" href=\"\r\n"
    "章节下页结束=\">下一页\r\n"
    "列表下页开始= \"<a class='next' href='\" \r\n"
    "列表下页结束='>\r\n";

TEST_F(FormFixture, PagingSectionSurvivesTheWindowsWrite) {
  struct {
    const char* name;
    std::string file;  // UTF-8, stored as GBK
  } cases[] = {
      {"paging first", std::string(kPagingSection) + kWindowSection},
      {"paging last", std::string(kWindowSection) + kPagingSection},
      {"between", std::string(kWindowSection) + kPagingSection + "[other]\r\nx=1\r\n"},
  };
  for (const auto& c : cases) {
    WriteFile("setup.ini", Utf8ToGbkForTest(c.file));
    const PagingRules before = ReadPagingRules(IniFile(Path("setup.ini")));
    MakeForm().reset();
    EXPECT_EQ(Utf8ToGbkForTest(c.file), ReadFile("setup.ini")) << c.name;
    const PagingRules after = ReadPagingRules(IniFile(Path("setup.ini")));
    EXPECT_EQ(Utf8ToGbkForTest("<a id=\"pager_next\" href=\""), after.chapter.start) << c.name;
    EXPECT_EQ(Utf8ToGbkForTest("\">下一页"), after.chapter.end) << c.name;
    EXPECT_EQ("<a class='next' href='", after.list.start) << c.name;
    EXPECT_EQ("'>", after.list.end) << c.name;
    EXPECT_EQ(before.chapter.start, after.chapter.start);
  }

  // Keys the window adds go into its own section, in front of the paging
  // section that follows it.
  const std::string paging = Utf8ToGbkForTest(kPagingSection);
  WriteFile("setup.ini", Utf8ToGbkForTest("[配置文件]\r\n小说名称=x\r\n") + paging);
  {
    auto form = MakeForm();
    form->paraedit->setText("<p>");
  }
  const std::string written = ReadFile("setup.ini");
  ASSERT_GE(written.size(), paging.size());
  EXPECT_EQ(paging, written.substr(written.size() - paging.size()));
  EXPECT_NE(std::string::npos, written.find(Utf8ToGbkForTest("换行标记=<p>\r\n[分页]\r\n")));
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace pagewick
