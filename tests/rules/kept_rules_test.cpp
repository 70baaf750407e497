#include "rules/kept_rules.h"

#include <gtest/gtest.h>

namespace pagewick {
namespace {

// A list of three chapters and three chapter pages, after a redesign that
// renamed the body element.
struct Pages {
  std::vector<std::string> list = {
      "<div class=\"nav\"><a href=\"/\">home</a></div><div id=\"list\"><dl>"
      "<dd><a href=\"/b/1.html\">c1</a></dd><dd><a href=\"/b/2.html\">c2</a></dd>"
      "<dd><a href=\"/b/3.html\">c3</a></dd></dl></div>"};
  std::vector<SampledChapter> chapters;
  Pages() {
    for (int n = 1; n <= 3; ++n) {
      SampledChapter chapter;
      chapter.linkText = "c" + std::to_string(n);
      chapter.pages = {"<h1>c" + std::to_string(n) + "</h1><div id=\"txt\">story " + std::to_string(n) +
                       "<br />ad line</div><div class=\"foot\">f</div>"};
      chapters.push_back(std::move(chapter));
    }
  }
};

SerialRules Rules(const char* listStart, const char* chapterStart, const char* titleStart,
                  const char* bodyStart) {
  SerialRules rules;
  rules.site.listStart = listStart;
  rules.site.listEnd = "</dl>";
  rules.site.chapterStart = chapterStart;
  rules.site.chapterEnd = "\"";
  rules.site.chapterPrefix = "http://s.test";
  rules.site.titleStart = titleStart;
  rules.site.titleEnd = titleStart[0] ? "</h1>" : "";
  rules.site.bodyStart = bodyStart;
  rules.site.bodyEnd = bodyStart[0] ? "</div>" : "";
  rules.site.lineBreak = "<br />";
  return rules;
}

TEST(KeptRulesTest, OldPartsThatStillReadThePagesAlikeStay) {
  const Pages pages;
  SerialRules old = Rules("<div id=\"list\">", "<dd><a href=\"", "<h1>", "<div id=\"content\">");
  old.book.cleanup.dropLines = {"ad line"};
  old.book.cleanup.placeholders = {"stay tuned"};
  struct {
    const char* name;
    SerialRules found;
    std::vector<MissingRule> missing;
    SerialRules expected;
    std::vector<MissingRule> stillMissing;
  } cases[] = {
      // The list and the title read alike: only the body's marker changes.
      {"one marker broke", Rules("<dl>", "href=\"", "<h1>", "<div id=\"txt\">"), {},
       Rules("<div id=\"list\">", "<dd><a href=\"", "<h1>", "<div id=\"txt\">"), {}},
      // No title found on the new pages, but the old markers cut one from each.
      {"title not found", Rules("<dl>", "href=\"", "", "<div id=\"txt\">"), {MissingRule::kTitle},
       Rules("<div id=\"list\">", "<dd><a href=\"", "<h1>", "<div id=\"txt\">"), {}},
      // The list markers found take in the nav's link too: the old ones read
      // another list, the new ones stay.
      {"another list", Rules("<div class=\"nav\">", "href=\"", "<h1>", "<div id=\"txt\">"), {},
       Rules("<div class=\"nav\">", "href=\"", "<h1>", "<div id=\"txt\">"), {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFinding finding;
    finding.rules = c.found;
    finding.missing = c.missing;
    KeepFittingRules(old, pages.list, pages.chapters, &finding);
    const SiteRules& got = finding.rules.site;
    const SiteRules& want = c.expected.site;
    EXPECT_EQ(got.listStart, want.listStart);
    EXPECT_EQ(got.chapterStart, want.chapterStart);
    EXPECT_EQ(got.titleStart, want.titleStart);
    EXPECT_EQ(got.titleEnd, want.titleEnd);
    EXPECT_EQ(got.bodyStart, want.bodyStart);
    EXPECT_EQ(finding.missing, c.stillMissing);
    // The reader's 删除行 stays, though the rules found lack it; so does
    // the placeholder phrase no page shows.
    EXPECT_EQ(finding.rules.book.cleanup.dropLines, std::vector<std::string>{"ad line"});
    EXPECT_EQ(finding.rules.book.cleanup.placeholders, std::vector<std::string>{"stay tuned"});
  }
}

}  // namespace
}  // namespace pagewick
