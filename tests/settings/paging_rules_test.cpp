/*
 * Checks that the start and end markers of next-page links, for chapters and for lists, are read
 * from their own ini section and come out empty when absent. The same file path is rewritten for
 * each row and read through a new IniFile.
 */
#include "settings/paging_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/text_codec.h"

namespace pagewick {
namespace {

TEST(PagingRulesTest, ReadsItsOwnSectionOnly) {
  char pattern[] = "/tmp/pagewick-paging-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  const std::string path = folder + "setup.ini";
  struct {
    std::string file;  // UTF-8, converted to GBK
    PagingRules rules;
  } cases[] = {
      {"[配置文件]\r\n章节开始=<a href=\"\r\n[分页]\r\n"
       "章节下页开始=<a id=\"next\" href=\"\r\n章节下页结束=\">下一页\r\n"
       "列表下页开始= '<a class=\"np\" href=\"' \r\n列表下页结束=\">\r\n",
       {{"<a id=\"next\" href=\"", Utf8ToGbk("\">下一页")}, {"<a class=\"np\" href=\"", "\">"}}},
      {"[分页]\r\n章节下页开始=[\r\n", {{"[", ""}, {"", ""}}},
      // The window's keys in the window's section are not paging rules.
      {"[配置文件]\r\n章节下页开始=[\r\n章节下页结束=]\r\n", {{"", ""}, {"", ""}}},
      {"", {{"", ""}, {"", ""}}},
  };
  // The first row wraps a marker in single quotes with blanks outside them. The blanks and that
  // one pair go, and the double quotes inside stay part of the marker.
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << Utf8ToGbk(c.file);
    const PagingRules rules = ReadPagingRules(IniFile(path));
    EXPECT_EQ(c.rules.chapter.start, rules.chapter.start) << c.file;
    EXPECT_EQ(c.rules.chapter.end, rules.chapter.end) << c.file;
    EXPECT_EQ(c.rules.list.start, rules.list.start) << c.file;
    EXPECT_EQ(c.rules.list.end, rules.list.end) << c.file;
    // A rule is enabled only with both markers: the row with start "[" and no end keeps its start
    // but stays off.
    EXPECT_EQ(!c.rules.chapter.start.empty() && !c.rules.chapter.end.empty(),
              rules.chapter.enabled()) << c.file;
  }
  // A missing file is no error and gives the same disabled rules as an empty one.
  const PagingRules none = ReadPagingRules(IniFile(folder + "missing.ini"));
  EXPECT_FALSE(none.chapter.enabled());
  EXPECT_FALSE(none.list.enabled());
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
}  // namespace pagewick
