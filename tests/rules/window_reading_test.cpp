#include "rules/window_reading.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rules/page_chain.h"
#include "support/printable.h"
#include "support/window_differential.h"

namespace pagewick {
namespace {

using differential::Made;
using differential::Site;

std::string L(const std::string& utf8) { return Utf8ToLosslessGbk(utf8); }

Site OneChapterSite(bool utf8, std::string list, std::string page) {
  Site site;
  site.utf8 = utf8;
  site.list = std::move(list);
  site.pages = {std::move(page), "<h2>t</h2><div id=c>b</div>", "<h2>u</h2><div id=c>c</div>"};
  SiteRules& r = site.rules;
  r.utf8 = utf8;
  r.chapterPrefix = "http://127.0.0.1/b/";
  r.listStart = "<ul>";
  r.listEnd = "</ul>";
  r.chapterStart = "href=\"";
  r.chapterEnd = "\"";
  r.titleStart = "<h2>";
  r.titleEnd = "</h2>";
  r.bodyStart = "<div id=c>";
  r.bodyEnd = "</div>";
  r.lineBreak = "<br>";
  return site;
}

// The faults of a form that let the rules read codes, each on its smallest
// page: the books must be the window's (the novel's line break is LF CR),
// with every character kept.
TEST(WindowReadingTest, TheBooksAreTheWindowsWithEveryCharacter) {
  const std::string list = "<ul><a href=\"1.html\">x</a></ul>";
  struct Case {
    const char* name;
    Site site;
    std::string txt;   // the window's novel file
    std::string utf8;  // the book's text
  } cases[] = {
      {"a character GBK lacks inside a tag",
       OneChapterSite(true, list, "<h2>T</h2><div id=c>\xE7\x94\xB2<img alt=\"\xF0\x9F\x98\xB1\">"
                                  "\xE4\xB9\x99</div>"),
       "T\n\r\xBC\xD7\xD2\xD2", "T\n\r\xE7\x94\xB2\xE4\xB9\x99"},
      {"Hangul in a title attribute",
       OneChapterSite(true, list, "<h2>T</h2><div id=c>a<span title=\"\xED\x95\x9C\xEA\xB5\xAD\">"
                                  "b</div>"),
       "T\n\rab", "T\n\rab"},
      {"between < and > on one line",
       OneChapterSite(true, list, "<h2>T</h2><div id=c>1 < 2 \xF0\x9F\x98\xB3 3 > 2</div>"),
       "T\n\r1  2", "T\n\r1  2"},
      {"a character GBK lacks stays in the text",
       OneChapterSite(true, list, "<h2>\xF0\x9F\x98\x80</h2><div id=c>\xEC\x93\xA0</div>"),
       "?\n\r?", "\xF0\x9F\x98\x80\n\r\xEC\x93\xA0"},
      {"GB18030 bytes of a GBK page",
       OneChapterSite(false, list, "<h2>T</h2><div id=c>\xBC\xD7\x81\x30\x84\x32\xD2\xD2</div>"),
       "T\n\r\xBC\xD7\x81\x30\x84\x32\xD2\xD2", "T\n\r\xE7\x94\xB2\xC2\xA0\xE4\xB9\x99"},
      {"a GBK page's bytes like a code beyond U+FFFF",
       OneChapterSite(false, list, "<h2>T</h2><div id=c>\xBC\xD7\x94\x39\xFC\x36\xD2\xD2</div>"),
       "T\n\r\xBC\xD7\x94\x39\xFC\x36\xD2\xD2", "T\n\r\xE7\x94\xB2\xF0\x9F\x98\x80\xE4\xB9\x99"},
      {"a GBK page's digits after lead bytes",
       OneChapterSite(false, list, "<h2>T</h2><div id=c>\xBC\xD7\xB0" "1\xB0" "2\xD2\xD2</div>"),
       "T\n\r\xBC\xD7\xB0" "1\xB0" "2\xD2\xD2", "T\n\r\xE7\x94\xB2\xF1\xB2\xB7\x84\xE4\xB9\x99"},
  };
  // A title end marker holding "?" meets the character GBK lacks.
  Site question = OneChapterSite(true, list, "<h2>\xE4\xBD\xA0\xE5\xA5\xBD\xF0\x9F\x98\x80</h2>"
                                             "<div id=c>b</div>");
  question.rules.titleEnd = "?</h2>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Made window = differential::ThroughWindow(c.site);
    const Made engine = differential::ThroughEngine(c.site);
    EXPECT_EQ(Hex(window.txt), Hex(c.txt));
    EXPECT_EQ(Hex(engine.txt), Hex(c.txt));
    EXPECT_EQ(Hex(engine.utf8), Hex(c.utf8));
  }
  const Made engine = differential::ThroughEngine(question);
  EXPECT_EQ(Hex(engine.txt), Hex("\xC4\xE3\xBA\xC3\n\rb"));  // 你好
}

// A marker that only the window's "?" fits cuts where the window cuts, and
// the cut keeps the real characters inside it; where the window's cut
// begins inside a character's bytes, the window's bytes are kept.
TEST(WindowReadingTest, AMarkerOnlyTheWindowsQuestionMarkFitsCutsWithTheRealCharacters) {
  const std::string list = "<ul><a href=\"1.html\">x</a></ul>";
  struct Case {
    const char* name;
    bool utf8Site;
    std::string page;
    std::string titleStart, titleEnd, bodyEnd;
    std::string txt;   // the window's novel file
    std::string utf8;  // the book's text
  } cases[] = {
      {"a title end ?</h2> after a character GBK lacks", true,
       "<h2>\xF0\x9F\x98\x80\xE4\xBD\xA0\xE5\xA5\xBD\xF0\x9F\x98\x80</h2><div id=c>b</div>",
       "<h2>", "?</h2>", "</div>", "?\xC4\xE3\xBA\xC3\n\rb",
       "\xF0\x9F\x98\x80\xE4\xBD\xA0\xE5\xA5\xBD\n\rb"},
      {"a body end ?</div>, characters GBK lacks inside the body", true,
       "<h2>T</h2><div id=c>\xE7\x94\xB2\xF0\x9F\x98\x80\xE4\xB9\x99\xEC\x93\xA0"
       "<br>\xF0\x9F\x98\xB1</div>",
       "<h2>", "</h2>", "?</div>", "T\n\r\xBC\xD7?\xD2\xD2?\n\r",
       "T\n\r\xE7\x94\xB2\xF0\x9F\x98\x80\xE4\xB9\x99\xEC\x93\xA0\n\r"},
      {"a title start ending in the first byte of a pair", false,
       "<h2>\x94\x39\xFC\x36\xC4\xE3\xBA\xC3</h2><div id=c>b</div>", "<h2>\x94", "</h2>",
       "</div>", "9\xFC" "6\xC4\xE3\xBA\xC3\n\rb", "9\xEF\xBF\xBD" "6\xE4\xBD\xA0\xE5\xA5\xBD\n\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site = OneChapterSite(c.utf8Site, list, c.page);
    site.rules.titleStart = c.titleStart;
    site.rules.titleEnd = c.titleEnd;
    site.rules.bodyEnd = c.bodyEnd;
    const Made window = differential::ThroughWindow(site);
    const Made engine = differential::ThroughEngine(site);
    EXPECT_EQ(Hex(window.txt), Hex(c.txt));
    EXPECT_EQ(Hex(engine.txt), Hex(c.txt));
    EXPECT_EQ(Hex(engine.utf8), Hex(c.utf8));
  }
}

// The list region is cut as the chapter is.
TEST(WindowReadingTest, AListEndMarkerOnlyTheWindowsQuestionMarkFitsKeepsTheRegionsCharacters) {
  const std::string page = L("<ul>\xF0\x9F\x98\x80<li>1</li>\xF0\x9F\x98\xB1</ul>");
  EXPECT_EQ(Hex(JoinListRegions({page}, "<ul>", "?</ul>")),
            Hex(L("\xF0\x9F\x98\x80<li>1</li>")));
}

// Links whose addresses hold a character GBK lacks: the window scans "?"
// where the engine holds a code, and requests the "?".
TEST(WindowReadingTest, ALinkWithACharacterGbkLacksIsScannedAndRequestedAsTheWindowDoes) {
  struct {
    const char* name;
    std::string list;
    const char* start;
    const char* end;
    std::vector<std::string> addresses;
  } cases[] = {
      {"Hangul whose code once held 0x85",
       "<ul><a href=\"1.html\">a</a>\n<a href=\"2\xED\x95\x9C.html\">b</a><a href=\"3.html\">c</a></ul>",
       "href=\"", ".html", {"http://127.0.0.1/b/1", "http://127.0.0.1/b/2?", "http://127.0.0.1/b/3"}},
      {"a pattern counting characters", "<ul><a href=\"\xF0\x9F\x98\x80z\">a</a></ul>",
       "href=\".{2}", "\">", {"http://127.0.0.1/b/"}},
      {"a pattern holding \\?", "<ul><a href=\"\xF0\xA0\x80\x8Bq\">a</a></ul>", "href=\"\\?",
       "\"", {"http://127.0.0.1/b/q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Site site = OneChapterSite(true, c.list, "<h2>T</h2><div id=c>b</div>");
    site.rules.chapterStart = c.start;
    site.rules.chapterEnd = c.end;
    const Made window = differential::ThroughWindow(site);
    const Made engine = differential::ThroughEngine(site);
    EXPECT_EQ(window.addresses, c.addresses);
    EXPECT_EQ(engine.addresses, c.addresses);
    EXPECT_EQ(Hex(engine.txt), Hex(window.txt));
  }
  // A GBK page's bytes in a link are requested as they came.
  Site gbk = OneChapterSite(false, "<ul><a href=\"2\x94\x39\xFC\x36.html\">b</a></ul>", "");
  gbk.rules.chapterEnd = ".html";
  EXPECT_EQ(differential::ThroughEngine(gbk).addresses,
            std::vector<std::string>{"http://127.0.0.1/b/2\x94\x39\xFC\x36"});
}

// A next-page link is cut from the window's bytes and requested as them.
TEST(WindowReadingTest, TheNextPageIsTheWindowsRequest) {
  struct {
    const char* name;
    std::string page;  // lossless
    const char* start;
    std::string next;  // the request's bytes
  } cases[] = {
      {"a character GBK lacks", L("<a id=n href=\"2\xF0\x9F\x98\x80.html\">"), "id=n href=\"",
       "http://127.0.0.1/b/2?.html"},
      {"a marker holding ?", L("<a id=\xED\x95\x9C href=\"3.html\">"), "id=? href=\"",
       "http://127.0.0.1/b/3.html"},
      {"a GBK page's own bytes", WindowBytesToLossless("<a id=n href=\"4\x94\x39\xFC\x36.html\">"),
       "id=n href=\"", "http://127.0.0.1/b/4\x94\x39\xFC\x36.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageChain chain("http://127.0.0.1/b/1.html", {});
    EXPECT_EQ(Hex(chain.Follow(c.page, "http://127.0.0.1/b/", c.start, "\"")), Hex(c.next));
  }
}

// The same random sites through both paths: the novel file byte for byte,
// the text character for character wherever the window holds it.
TEST(WindowReadingTest, RandomSitesGiveTheWindowsNovelFile) {
  std::mt19937 random(20270101);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  size_t kept = 0;  // sites whose book holds a character the window lacks
  for (int i = 0; i < 3000; ++i) {
    const Site site = differential::MakeSite(pick);
    const Made window = differential::ThroughWindow(site);
    const Made engine = differential::ThroughEngine(site);
    ASSERT_EQ(engine.addresses, window.addresses) << "site " << i << ": " << Escaped(site.list);
    ASSERT_EQ(Hex(engine.txt), Hex(window.txt)) << "site " << i << ": " << Escaped(site.list);
    ASSERT_TRUE(differential::SameWhereTheWindowHoldsIt(window.utf8, engine.utf8))
        << "site " << i << "\nwindow " << Hex(window.utf8) << "\nengine " << Hex(engine.utf8);
    ASSERT_EQ(engine.cleaned, window.cleaned) << "site " << i;
    kept += engine.utf8 != window.utf8;
  }
  // The characters survive on most sites that have them, not only "?".
  EXPECT_GT(kept, 300u);
}

}  // namespace
}  // namespace pagewick
