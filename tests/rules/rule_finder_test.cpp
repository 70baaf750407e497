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
      {"attributes that change from link to link",
       {"\"/b/1.html\" class=\"vip\"", "\"/b/2.html\"", "\"/b/3.html\" title=\"3\" target=\"_blank\""},
       "href=\"", "\"", 0},
      {"with the site's name and without",
       {"\"/b/1.html\"", "\"http://127.0.0.1/b/2.html\"", "\"//127.0.0.1/b/3.html\"", "\"/b/4.html\""},
       "href=\"(?:https?:)?(?://127\\.0\\.0\\.1)?(", ")\"", 1},
      {"with the site's name and without, in both quotes",
       {"\"/b/1.html\"", "'https://127.0.0.1/b/2.html'", "'/b/3.html'"},
       "href=[\"'](?:https?:)?(?://127\\.0\\.0\\.1)?(", ")[\"']", 1},
      {"quotes and attributes that change",
       {"'/b/1.html' title='1'", "/b/2.html title=2", "\"/b/3.html\"", "/b/4.html"},
       "href=[\"']?(", ")[ \"'>]", 1},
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

// Blocks of the list's very shape, in containers of the same class, that
// lead elsewhere (books recommended, other books' newest chapters) are no
// part of the list, above it or below; the list's own blocks (its newest
// chapters, a volume) are.
TEST(RuleFinderTest, BlocksOfTheListsShapeThatLeadElsewhereAreLeftOut) {
  const auto block = [](const std::vector<std::string>& links) {
    std::string html = "<div class=\"box\"><ul>";
    for (const std::string& link : links) html += "<li><a href=\"" + link + "</a></li>\n";
    return html + "</ul></div>\n";
  };
  std::vector<std::string> chapters, expected;
  for (int n = 1; n <= 8; ++n) {
    chapters.push_back("/b/" + std::to_string(n) + ".html\">第" + std::to_string(n) + "章 雾");
    expected.push_back("http://127.0.0.1/b/" + std::to_string(n) + ".html");
  }
  const std::string books = block({"/book/5/\">好书一", "/book/6/\">好书二", "/book/7/\">好书三"});
  const std::string others =
      block({"/c/9/1.html\">第1章 别书", "/c/9/2.html\">第2章 别书", "/d/4/7.html\">第7章 又一书"});
  const std::string volume = block({"/b/9.html\">番外 春", "/b/10.html\">番外 夏"});
  // A site that keeps every book's chapters in one folder.
  const std::string newest = block({"/b/90.html\">第1203章 别书", "/b/77.html\">第八十七章 又一书",
                                    "/b/51.html\">第455章 三书", "/b/64.html\">第二千三百一十章 四书"});
  // Numbers in figures and in Chinese by turns: each step is read right
  // only when both are.
  const std::string runsOn = block({"/b/9.html\">第9章 春", "/b/10.html\">第十章 夏", "/b/11.html\">第11章 秋",
                                    "/b/12.html\">第十二章 冬"});
  const std::string parts = block({"/b/13.html\">第一万二千零九章 上", "/b/14.html\">第12009章 下",
                                   "/b/15.html\">第一万二千零一十章 风", "/b/16.html\">第12011章 雨"});
  const std::string thousands = block({"/b/17.html\">第1999章 甲", "/b/18.html\">第一千九百九十九章 乙",
                                       "/b/19.html\">第两千章 丙", "/b/20.html\">第2001章 丁",
                                       "/b/21.html\">第二〇〇二章 戊"});
  const auto with = [&](int from, int to) {
    std::vector<std::string> all = expected;
    for (int n = from; n <= to; ++n) all.push_back("http://127.0.0.1/b/" + std::to_string(n) + ".html");
    return all;
  };
  struct {
    const char* name;
    std::string body;
    std::vector<std::string> expected;
  } cases[] = {
      {"recommended books above", books + block(chapters), expected},
      {"recommended books below", block(chapters) + books, expected},
      {"other books' chapters below", block(chapters) + others, expected},
      {"a volume of its own below",
       block(chapters) + volume,
       [&] {
         std::vector<std::string> all = expected;
         all.push_back("http://127.0.0.1/b/9.html");
         all.push_back("http://127.0.0.1/b/10.html");
         return all;
       }()},
      {"other books' newest chapters in the list's folder above", newest + block(chapters), expected},
      {"other books' newest chapters in the list's folder below", block(chapters) + newest, expected},
      {"a volume whose Chinese numbers run on", block(chapters) + runsOn, with(9, 12)},
      {"a volume whose numbers stay over a chapter's parts", block(chapters) + parts, with(13, 16)},
      {"a volume in the thousands", block(chapters) + thousands, with(17, 21)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = Utf8ToLosslessGbk(
        "<html><head><title>雾港_墨池书阁</title></head><body>\n" + c.body + "<p>x</p></body></html>");
    const ListFinding finding = FindListRules({page}, kList);
    EXPECT_TRUE(finding.missing.empty());
    std::vector<std::string> found, read;
    for (const FoundChapter& chapter : finding.chapters) found.push_back(chapter.address);
    EXPECT_EQ(found, c.expected);
    const SerialRules& rules = finding.rules;
    const ChapterList list = ReadChapterList(
        TextBetween(page, rules.site.listStart, rules.site.listEnd), rules.site, rules.book);
    for (const ListedChapter& chapter : list.chapters) read.push_back(chapter.address);
    EXPECT_EQ(read, c.expected);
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

// Chapter pages of one site whose bodies are `bodies` (UTF-8).
std::vector<SampledChapter> Samples(const std::vector<std::string>& bodies) {
  std::vector<SampledChapter> chapters;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const std::string title = "第" + std::to_string(i + 1) + "章";
    SampledChapter chapter;
    chapter.linkText = Utf8ToLosslessGbk(title);
    chapter.pages = {Utf8ToLosslessGbk("<html><h1>" + title + "</h1><div id=\"c\">" + bodies[i] + "</div></html>")};
    chapters.push_back(std::move(chapter));
  }
  return chapters;
}

// A story of about 300 characters, its own to chapter n.
std::string Story(int n) {
  std::string story;
  for (int line = 0; line < 10; ++line) {
    story += "第" + std::to_string(n) + "章第" + std::to_string(line) + "段，他们沿着河岸走了很久，天色渐暗。<br>";
  }
  return story;
}

// A chapter page that holds next to nothing of the others' text is the
// site's placeholder: its clause that reads as one becomes 占位文字, a page
// almost empty sets 最少字数; a short chapter of story sets nothing.
TEST(RuleFinderTest, APlaceholderAmongTheSamplesGivesItsRule) {
  struct {
    const char* name;
    std::vector<std::string> bodies;
    std::vector<std::string> placeholders;  // UTF-8
    size_t minimum;
  } cases[] = {
      {"a placeholder line",
       {Story(1), Story(2), Story(3), Story(4), Story(5),
        "正在手打中，请稍等片刻，内容更新后，请重新刷新页面，即可获取最新更新！"},
       {"正在手打中"}, 0},
      {"its first such clause stands in a story",
       {Story(1) + "正在手打中<br>", Story(2), Story(3), "正在手打中，请稍后刷新"},
       {"请稍后刷新"}, 0},
      {"an almost empty page", {Story(1), Story(2), Story(3), Story(4), "……"}, {}, 10},
      {"a short chapter of story",
       {Story(1), Story(2), Story(3), "今天请假一天，明天补上，谢谢大家的支持与理解。"}, {}, 0},
      {"an author's note", {Story(1), Story(2), Story(3), "感谢支持，稍后还有一更！"}, {}, 0},
      {"a chapter being updated",
       {Story(1), Story(2), Story(3), "章节内容正在更新，请稍后访问。"}, {"章节内容正在更新"}, 0},
      {"too few samples", {Story(1), "正在手打中"}, {}, 0},
      {"every sample as short", {"正在手打中，稍后", "正在手打中，稍后再来", "正在手打中"}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFinding finding;
    finding.rules.site.bodyStart = "<div id=\"c\">";
    finding.rules.site.bodyEnd = "</div>";
    finding.rules.site.lineBreak = "<br>";
    FindPlaceholderRules(Samples(c.bodies), &finding);
    std::vector<std::string> placeholders;
    for (const std::string& phrase : finding.rules.book.cleanup.placeholders) {
      placeholders.push_back(LosslessGbkToUtf8(phrase));
    }
    EXPECT_EQ(placeholders, c.placeholders);
    EXPECT_EQ(finding.rules.book.cleanup.minimumCharacters, c.minimum);
  }
}

}  // namespace
}  // namespace pagewick
