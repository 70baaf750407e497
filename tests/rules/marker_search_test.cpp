#include "rules/marker_search.h"

#include <gtest/gtest.h>

namespace pagewick {
namespace {

size_t At(const std::string& page, const std::string& piece) { return page.find(piece); }

TEST(MarkerSearchTest, StartMarkersAreTheShortestThatStandFirstOnEveryPage) {
  const std::string a = "<div class=\"nav\">x</div><div id=\"content\">story a</div>";
  const std::string b = "<div class=\"nav\">y</div><p>ad</p><div id=\"content\">story b</div>";
  struct {
    std::vector<std::string> pages;
    std::string before;  // the marker must end just before this text
    std::string marker;
  } cases[] = {
      // "<div" stands first in the nav; the content's own tag is whole.
      {{a}, "story a", "<div id=\"content\">"},
      {{a, b}, "story ", "<div id=\"content\">"},
      // Tags that differ from page to page: the word the marker begins in.
      {{a, "<div id=\"chaptercontent\">story c</div>"}, "story ", "content\">"},
      {{"<p class=\"x\">a</p><p class=\"y\">story", "<p class=\"xy\">story"}, "story", "y\">"},
      // Text right before the target: the shortest unique piece, not grown to a tag.
      {{"<b>k</b>xy:story"}, "story", ":"},
      // A line end between the tag and the target: no marker holds it.
      {{"<p>\nstory"}, "story", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages[0]);
    std::vector<MarkerTarget> targets;
    for (const std::string& page : c.pages) {
      const size_t at = At(page, c.before);
      targets.push_back({page, 0, at, at});
    }
    EXPECT_EQ(ShortestStartMarker(targets), c.marker);
  }
}

TEST(MarkerSearchTest, EndMarkersStandFirstAfterTheStartAndPreferredPlacesComeFirst) {
  // A nested </div> comes first after the start: the end grows past it.
  const std::string page = "<div id=\"c\">a<div>ad</div>b</div>\n<div class=\"foot\">f</div>";
  const size_t end = page.find("</div>\n");
  EXPECT_EQ(ShortestEndMarker({{page, page.find("a<div"), end, end}}), "");
  const std::string flat = "<div id=\"c\">a<div>ad</div>b</div><div class=\"foot\">f</div>";
  const size_t flatEnd = flat.find("</div><div class");
  EXPECT_EQ(ShortestEndMarker({{flat, flat.find("a<div"), flatEnd, flatEnd}}),
            "</div><div class=\"foot\">");
  // Of a range, the preferred position wins over a shorter piece elsewhere.
  const std::string list = "<ul><li>1</li></ul></div><p>";
  const size_t lo = list.find("</ul>");
  EXPECT_EQ(ShortestEndMarker({{list, 0, lo, list.size() - 1}}, {list.find("</div>")}), "</div>");
  EXPECT_EQ(ShortestEndMarker({{list, 0, lo, list.size() - 1}}), "</ul>");
}

TEST(MarkerSearchTest, PlainTextTakesTagsAndBlanksOff) {
  struct {
    const char* markup;
    const char* text;
  } cases[] = {
      {"  <b>第1章</b> 启程 ", "第1章 启程"},
      {"&nbsp;\xA1\xA1x\xA1\xA1", "x"},
      {"<img src=a>", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainText(c.markup), c.text) << c.markup;
  }
}

}  // namespace
}  // namespace pagewick
