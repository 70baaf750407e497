#include "rules/paged_chapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/markers.h"
#include "support/printable.h"

namespace pagewick {
namespace {

TEST(JoinedChapterBodyTest, EachPageCleanedThenJoinedInOrder) {
  const std::string start = "<div class=\"cont\">";
  const std::string end = "<div class=\"chapter_Turnpage\">";
  auto page = [&](const std::string& body) {
    return "<h2>T</h2>" + start + body + end + "<a href=\"_2.html\">next</a>";
  };
  struct {
    std::vector<std::string> pages;
    std::string body;
  } cases[] = {
      {{page("a<br />b&quot;")}, "a\x0A\x0D" "b\""},
      // A page's last line ends where the page ends: the next page begins
      // a line of its own, and a page that ends with a line break gets no
      // second one.
      {{page("one<br />"), page("<p>two</p>"), page("&lt;3&gt;")},
       "one\x0A\x0D" "two\x0A\x0D" "<3>"},
      {{page("to be continued"), page("page two")}, "to be continued\x0A\x0D" "page two"},
      // A tag or an entity is never completed across a page boundary.
      {{page("x<b"), page(">y&amp"), page(";z")}, "x<b\x0A\x0D>y&amp\x0A\x0D;z"},
      // A page with nothing to add adds no empty line either.
      {{page("a"), "<h2>T</h2>no body markers", page(""), page("b")}, "a\x0A\x0D" "b"},
      {{page(""), page("b")}, "b"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.body), Hex(JoinedChapterBody(c.pages, start, end, "<br />")))
        << testing::PrintToString(c.pages);
  }
}

// A page the body markers do not fit gives no body, naming the first such
// page; title markers that are not found give an empty title, never the
// text that the window's cut for a missing marker would take.
TEST(CutChapterPagesTest, TakesNothingFromPagesTheMarkersDoNotFit) {
  SiteRules rules;
  rules.titleStart = "<h1>";
  rules.titleEnd = "</h1>";
  rules.bodyStart = "<div id=\"content\">";
  rules.bodyEnd = "</div>";
  rules.lineBreak = "<br>";
  const std::string good = "<h1>One</h1><div id=\"content\">a<br>b</div>";
  const std::string page2 = "<div id=\"content\">c</div>";
  const std::string redesigned = "<h1 class=\"wap_none\">One</h1><div id=\"chaptercontent\">a</div>";
  struct {
    const char* what;
    std::vector<std::string> pages;
    BodyMisfit misfit;
    size_t misfitPage;
    bool titleMissing;
    std::string title, body;
  } cases[] = {
      {"fits", {good}, BodyMisfit::kNone, 0, false, "One", "a\x0A\x0D" "b"},
      {"two pages", {good, page2}, BodyMisfit::kNone, 0, false, "One",
       "a\x0A\x0D" "b\x0A\x0D" "c"},
      {"redesigned", {redesigned}, BodyMisfit::kStartMissing, 1, true, "", ""},
      {"no end", {"<h1>T</h1><div id=\"content\">a"}, BodyMisfit::kEndMissing, 1, false, "T",
       ""},
      {"end only before start", {"</div><h1>T</h1><div id=\"content\">a"},
       BodyMisfit::kEndMissing, 1, false, "T", ""},
      {"second page", {good, "<p>c</p>"}, BodyMisfit::kStartMissing, 2, false, "One", ""},
      {"title start", {"<h2>T</h1><div id=\"content\">a</div>"}, BodyMisfit::kNone, 0, true, "",
       "a"},
      {"title end", {"<h1>T</h2><div id=\"content\">a</div>"}, BodyMisfit::kNone, 0, true, "",
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FittedChapter fitted = CutChapterPages(c.pages, rules);
    EXPECT_EQ(fitted.misfit, c.misfit);
    EXPECT_EQ(fitted.misfitPage, c.misfitPage);
    EXPECT_EQ(fitted.titleMissing, c.titleMissing);
    EXPECT_EQ(Hex(fitted.text.title), Hex(c.title));
    EXPECT_EQ(Hex(fitted.text.body), Hex(c.body));
  }
}

// The pair found as TextBetween would cut: the end marker only behind the
// start marker; an empty start marker cuts from the first byte, an empty
// end marker cuts nothing.
TEST(FindMarkerPairTest, SaysWhichMarkerTheCutLacks) {
  struct {
    std::string source, start, end;
    MarkerMiss miss;
  } cases[] = {
      {"<a>x</a>", "<a>", "</a>", MarkerMiss::kNone},
      {"<b>x</a>", "<a>", "</a>", MarkerMiss::kStart},
      {"</a><a>x", "<a>", "</a>", MarkerMiss::kEnd},
      {"x</a>", "", "</a>", MarkerMiss::kNone},
      {"<a>x</a>", "<a>", "", MarkerMiss::kEnd},
      {"", "<a>", "</a>", MarkerMiss::kStart},
      // "\xB0\xA1" is one character: a marker on its second byte is none.
      {"\xB0\xA1x</a>", "\xA1x", "</a>", MarkerMiss::kStart},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindMarkerPair(c.source, c.start, c.end), c.miss) << Hex(c.source);
  }
}

}  // namespace
}  // namespace pagewick
