/*
 * Checks that a chapter read from several pages has each page's body cut and cleaned on its own
 * before the results are joined in page order with nothing between them.
 */
#include "rules/paged_chapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printable.h"

namespace pagewick {
namespace {

TEST(JoinedChapterBodyTest, EachPageCleanedThenJoinedInOrder) {
  const std::string start = "<div class=\"cont\">";
  const std::string end = "<div class=\"chapter_Turnpage\">";
  // The heading and the link stand outside the markers, so either of them in the result would mean
  // a wrong cut.
  auto page = [&](const std::string& body) {
    return "<h2>T</h2>" + start + body + end + "<a href=\"_2.html\">next</a>";
  };
  struct {
    std::vector<std::string> pages;
    std::string body;
  } cases[] = {
      {{page("a<br />b&quot;")}, "a\x0A\x0D" "b\""},
      {{page("one<br />"), page("<p>two</p>"), page("&lt;3&gt;")},
       "one\x0A\x0D" "two<3>"},
      // A tag or an entity is never completed across a page boundary.
      {{page("x<b"), page(">y&amp"), page(";z")}, "x<b>y&amp;z"},
      {{page("a"), "<h2>T</h2>no body markers", page("b")}, "ab"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.body), Hex(JoinedChapterBody(c.pages, start, end, "<br />")))
        << testing::PrintToString(c.pages);
  }
}

}  // namespace
}  // namespace pagewick
