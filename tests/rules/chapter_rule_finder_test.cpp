// The chapter half of the rule finder on small sets of chapter pages:
// where known text places the markers, which repeated lines are the
// site's, and markers that read as pieces of tags.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/text_codec.h"
#include "fetch/page_text.h"
#include "rules/rule_finder.h"
#include "rules/site_lines.h"

namespace pagewick {
namespace {

std::string Gbk(const std::string& utf8) { return PageToLosslessGbk(utf8, SiteEncoding::kUtf8); }

struct Page {
  std::string title;  // the link's text
  std::string html;   // UTF-8
};

ListFinding Find(const std::vector<Page>& pages, const std::vector<std::pair<std::string, std::string>>& known = {}) {
  ListFinding finding;
  finding.rules.site.novelName = Gbk("石桥记");
  finding.chapters.resize(pages.size());
  std::vector<SampledChapter> chapters;
  for (size_t i = 0; i < pages.size(); ++i) {
    SampledChapter chapter;
    chapter.linkText = Gbk(pages[i].title);
    chapter.pages = {Gbk(pages[i].html)};
    if (i < known.size()) {
      chapter.knownTitle = Gbk(known[i].first);
      chapter.knownBody = Gbk(known[i].second);
    }
    chapters.push_back(std::move(chapter));
  }
  FindChapterRules(chapters, &finding);
  return finding;
}

// A tiny site whose chapters differ only in the title, each with a
// character the link's text leaves out; its last two chapters name their
// body element otherwise.
std::vector<Page> TinyPages() {
  std::vector<Page> pages;
  for (int n = 1; n <= 6; ++n) {
    const std::string t = "第" + std::to_string(n) + "章 标题" + std::to_string(n);
    pages.push_back({t, "<html><head><meta charset=\"utf-8\"><title>t</title></head><body><h1>第" +
                            std::to_string(n) + "章 😀标题" + std::to_string(n) + "</h1><div id=\"" +
                            (n < 5 ? "content" : "chaptercontent") +
                            "\">甲<img alt=\"😱\">乙<br />第二行𠀋 한국어 &nbsp;1 "
                            "&lt; 2<br />第三行</div><p>footer</p></body></html>"});
  }
  return pages;
}

// The same line in every chapter, among the story's lines, that reads as
// no site's: the story's own, never a 删除行. The heading holds an emoji
// the link's text leaves out: it is the title all the same.
TEST(ChapterRuleFinderTest, TinySiteGetsReadableMarkersAndKeepsItsRepeatedStoryLine) {
  const ListFinding finding = Find(TinyPages());
  EXPECT_EQ(finding.rules.site.bodyStart, "content\">");
  EXPECT_EQ(finding.rules.site.bodyEnd, "</div>");
  EXPECT_EQ(finding.rules.book.cleanup.dropLines, std::vector<std::string>{});
  EXPECT_EQ(finding.rules.site.titleStart, "<h1>");
  EXPECT_EQ(finding.rules.site.titleEnd, "</h1>");
  EXPECT_EQ(finding.missing, std::vector<MissingRule>{});
}

// The title the store holds is the page's own: its markers are found where
// the link's text (numbered otherwise) finds none.
TEST(ChapterRuleFinderTest, KnownTitlesPlaceTheTitleMarkers) {
  const char* const numerals[] = {"一", "二", "三", "四", "五", "六"};
  std::vector<Page> pages;
  std::vector<std::pair<std::string, std::string>> known;
  for (int n = 1; n <= 6; ++n) {
    const std::string heading = std::string("卷一 第") + numerals[n - 1] + "回";
    pages.push_back({"第" + std::to_string(n) + "章", "<html><body><div class=\"t\"><span>" + heading +
                                                          "</span></div><div id=\"c\">第" + std::to_string(n) +
                                                          "回的故事从这里开始，慢慢讲来。</div></body></html>"});
    known.push_back({heading, ""});
  }
  struct {
    const char* name;
    bool withKnown;
    std::string titleStart;
    std::vector<MissingRule> missing;
  } cases[] = {
      {"by the link's text", false, "", {MissingRule::kTitle}},
      {"by the known title", true, "<span>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListFinding finding = Find(pages, c.withKnown ? known : decltype(known){});
    EXPECT_EQ(finding.rules.site.titleStart, c.titleStart);
    EXPECT_EQ(finding.missing, c.missing);
  }
}

// A block of comments beside the story holds more text than the story:
// the element of most text is the wrong one, the known body's the right.
TEST(ChapterRuleFinderTest, KnownBodiesPlaceTheBodyMarkers) {
  std::vector<Page> pages;
  std::vector<std::pair<std::string, std::string>> known;
  for (int n = 1; n <= 6; ++n) {
    const std::string t = "第" + std::to_string(n) + "章 夜渡";
    const std::string story[] = {"第" + std::to_string(n) + "夜，船从北岸出发。", "船夫一言不发地摇着橹。"};
    std::string html = "<html><body><h1>" + t + "</h1><div class=\"story\"><p>" + story[0] + "</p><p>" +
                       story[1] + "</p></div><div class=\"talk\">";
    for (int k = 0; k < 4; ++k) html += "读者" + std::to_string(n * 10 + k) + "说：这一章写得真好，期待下一章！<br>";
    pages.push_back({t, html + "</div></body></html>"});
    known.push_back({t, story[0] + "\n" + story[1]});
  }
  struct {
    const char* name;
    bool withKnown;
    std::string bodyStart;
  } cases[] = {
      {"by the most text", false, "<div class=\"talk\">"},
      {"by the known text", true, "<div class=\"story\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListFinding finding = Find(pages, c.withKnown ? known : decltype(known){});
    EXPECT_EQ(finding.rules.site.bodyStart, c.bodyStart);
    EXPECT_EQ(finding.rules.site.bodyEnd, "</div>");
  }
}

// Lines that stand in every chapter: the site's when they read so (a
// bracket, the site's name from the titles, an address), are a link's text
// or stand after the story on every page; a refrain among the story's
// lines is the story's, and so is any line of a known body.
TEST(ChapterRuleFinderTest, RepeatedLinesAreTheSitesOnlyWhenTheyReadSoOrStandOutsideTheStory) {
  const std::string refrain = "他望着远方的群山，久久没有说话。";
  const std::string plea = "一秒记住【石桥】，精彩无弹窗";
  const std::string named = "云读网提醒您注意休息，明天再来";
  const std::string address = "请到 yundu.cc 看最新的一章内容";
  const std::string closing = "天色已晚，明日再续这段旅程吧";
  const std::string linked = "更多精彩内容请点这里阅读";
  std::vector<Page> pages;
  for (int n = 1; n <= 6; ++n) {
    const std::string t = "第" + std::to_string(n) + "章 山雨";
    const std::string lines[] = {"第" + std::to_string(n) + "章开头，雨下了整整一夜。", refrain, plea, named,
                                 address, "第" + std::to_string(n * 3) + "次回头时，灯还亮着。", closing};
    std::string html = "<html><head><title>" + t + "-石桥记-云读网</title></head><body><h1>" + t +
                       "</h1><div id=\"txt\">";
    for (const std::string& line : lines) html += line + "<br/>";
    html.insert(html.find(refrain), "<a href=\"/more/\">" + linked + "</a><br/>");
    pages.push_back({t, html + "</div></body></html>"});
  }
  struct {
    const char* name;
    bool knownClosing;  // the store's text of each chapter holds the closing line
    std::vector<std::string> dropped;
  } cases[] = {
      {"nothing known", false, {Gbk(address), Gbk(plea), Gbk(closing), Gbk(named), Gbk(linked)}},
      {"the closing line known as story", true, {Gbk(address), Gbk(plea), Gbk(named), Gbk(linked)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> known;
    if (c.knownClosing) {
      for (int n = 1; n <= 6; ++n) known.push_back({"", refrain + "\n" + closing});
    }
    std::vector<std::string> expected = c.dropped;
    std::sort(expected.begin(), expected.end());
    const ListFinding finding = Find(pages, known);
    EXPECT_EQ(finding.rules.site.bodyStart, "<div id=\"txt\">");
    EXPECT_EQ(finding.rules.book.cleanup.dropLines, expected);
  }
}

TEST(ChapterRuleFinderTest, SiteNamesAreTheTitlesCommonParts) {
  struct {
    std::vector<std::string> titles;
    std::string novel;
    std::vector<std::string> names;  // sorted as GBK bytes
  } cases[] = {
      {{"第1章 启程_山河旧梦_笔下文学", "第2章 山雨_山河旧梦_笔下文学"}, "山河旧梦", {"笔下文学"}},
      {{"第1章-石桥记-云读网", "第9章-石桥记-云读网"}, "石桥记", {"云读网"}},
      {{"第1章 启程 - 灯下集", "第2章 山雨 - 灯下集"}, "灯下集", {}},
      {{"第1章 启程 - 灯下集", "第2章 山雨 - 灯下集"}, "", {"灯下集"}},
      {{"t", "t"}, "", {}},
      {{"第1章-石桥记-云读网"}, "石桥记", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.titles[0] + " / " + c.novel);
    std::vector<std::string> titles, names;
    for (const std::string& title : c.titles) titles.push_back(Gbk(title));
    for (const std::string& name : c.names) names.push_back(Gbk(name));
    EXPECT_EQ(SiteNamesOf(titles, Gbk(c.novel)), names);
  }
}

}  // namespace
}  // namespace pagewick
