#include "rules/rule_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "rules/chapter_list.h"
#include "rules/markers.h"

namespace pagewick {
namespace {

constexpr char kList[] = "http://127.0.0.1/b/";

// A list page whose links stand in `hrefs`, each as written after "href=".
std::string ListPage(const std::vector<std::string>& hrefs) {
  std::string page =
      "<html><head><title>雾港夜航_墨池书阁</title></head><body>\n"
      "<div class=\"nav\"><a href=\"/\">首页</a></div>\n<div class=\"mulu\"><ul>\n";
  for (size_t i = 0; i < hrefs.size(); ++i) {
    page += "<li><a href=" + hrefs[i] + ">第" + std::to_string(i + 1) + "章 雾</a></li>\n";
  }
  return Utf8ToLosslessGbk(page + "</ul></div>\n<div class=\"foot\">墨池书阁</div></body></html>\n");
}

// Links written in more than one form are found with one pattern that
// takes the address from its group; links of one form keep literal
// markers. Either way the list the download reads is exactly the page's.
TEST(RuleFinderTest, LinkMarkersCoverEveryFormTheAddressesTake) {
  struct {
    const char* name;
    std::vector<std::string> hrefs;
    std::string start, end;
    size_t group;
  } cases[] = {
      {"double quotes", {"\"/b/1.html\"", "\"/b/2.html\"", "\"/b/3.html\""}, "href=\"", "\"", 0},
      {"single quotes", {"'/b/1.html'", "'/b/2.html'", "'/b/3.html'"}, "href='", "'", 0},
      {"no quotes", {"/b/1.html", "/b/2.html", "/b/3.html"}, "href=", ">", 0},
      {"double and single",
       {"\"/b/1.html\"", "'/b/2.html'", "\"/b/3.html\"", "'/b/4.html'"},
       "href=[\"'](", ")[\"']", 1},
      {"double, single and none",
       {"\"/b/1.html\"", "'/b/2.html'", "/b/3.html", "/b/4.html"},
       "href=[\"']?(", ")[\"'>]", 1},
      {"single and none", {"'/b/1.html'", "/b/2.html", "'/b/3.html'"}, "href='?(", ")['>]", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = ListPage(c.hrefs);
    const ListFinding finding = FindListRules({page}, kList);
    EXPECT_TRUE(finding.missing.empty());
    const SerialRules& rules = finding.rules;
    EXPECT_EQ(rules.site.chapterStart, c.start);
    EXPECT_EQ(rules.site.chapterEnd, c.end);
    EXPECT_EQ(rules.book.cleanup.addressGroup, c.group);
    std::vector<std::string> expected;
    for (size_t i = 1; i <= c.hrefs.size(); ++i) {
      expected.push_back("http://127.0.0.1/b/" + std::to_string(i) + ".html");
    }
    std::vector<std::string> found, read;
    for (const FoundChapter& chapter : finding.chapters) found.push_back(chapter.address);
    EXPECT_EQ(found, expected);
    const ChapterList list = ReadChapterList(
        TextBetween(page, rules.site.listStart, rules.site.listEnd), rules.site, rules.book);
    for (const ListedChapter& chapter : list.chapters) read.push_back(chapter.address);
    EXPECT_EQ(read, expected);
  }
}

// An address that holds the other quote cannot be cut by one class of
// quotes: no markers rather than markers that cut it short.
TEST(RuleFinderTest, LinksNoPatternCutsExactlyAreNamed) {
  const std::string page = ListPage({"\"/b/1.html\"", "'/b/2.html'", "\"/b/it's.html\""});
  const ListFinding finding = FindListRules({page}, kList);
  EXPECT_EQ(finding.missing, std::vector<MissingRule>{MissingRule::kLinkMarkers});
  EXPECT_EQ(finding.rules.site.chapterStart, "");
  EXPECT_EQ(finding.rules.book.cleanup.addressGroup, 0u);
}

}  // namespace
}  // namespace pagewick
