/*
 * Checks the rule steps one by one, each taking the output of the one before: a list page is cut
 * to its region, the region gives the first chapter's address, and that chapter's page gives a
 * preview. The first tests feed literal strings to single steps. The last one runs the whole path
 * against a scripted local server, with PageFetcher doing the requests between the steps.
 */
#include "rules/rule_steps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fetch/page_fetcher.h"
#include "support/novel_site.h"
#include "support/printable.h"
#include "support/scripted_server.h"

namespace pagewick {
namespace {

// A missing end marker gives an empty region, not the rest of the page, while an empty start
// marker means that the cut begins at the first byte.
TEST(RuleStepsTest, ListRegionIsCutBetweenTheListMarkers) {
  struct {
    std::string page, start, end, region;
  } cases[] = {
      {"a<ul>x<li>y</ul>b", "<ul>", "</ul>", "x<li>y"},
      {"a<ul>x", "<ul>", "</ul>", ""},
      {"<ul>x</ul>", "", "</ul>", "<ul>x"},
      {"", "<ul>", "</ul>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    SiteRules rules = DefaultSiteRules();
    rules.listStart = c.start;
    rules.listEnd = c.end;
    EXPECT_EQ(c.region, ListRegion(c.page, rules));
  }
}

// Only the first link counts. Without one the result is the bare prefix, so a non-empty address
// does not prove that a link was found.
TEST(RuleStepsTest, FirstChapterAddressIsThePrefixThenTheFirstLink) {
  struct {
    std::string prefix, region, address;
  } cases[] = {
      {"http://h", "<li><a href=\"/1.html\">1</a><li><a href=\"/2.html\">", "http://h/1.html"},
      {"", "<li><a href=\"/1.html\">", "/1.html"},
      // A full address is not examined: the prefix still goes in front.
      {"http://h", "<li><a href=\"http://o/1.html\">", "http://hhttp://o/1.html"},
      {"http://h", "no link", "http://h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    SiteRules rules = DefaultSiteRules();
    rules.chapterPrefix = c.prefix;
    EXPECT_EQ(c.address, FirstChapterAddress(c.region, rules));
  }
}

// Unlike the full cleaning of a chapter, the preview leaves other tags and entities in place. The
// marker is matched by exact case, so the upper-case tag stays, and an empty marker replaces
// nothing.
TEST(RuleStepsTest, PreviewTurnsOnlyTheLineBreakMarker) {
  struct {
    std::string page, lineBreak, title, body;
  } cases[] = {
      {"<h2>T<b>1</b></h2><div class=\"cont\">a<br />b&nbsp;<p>c&lt;<div class=\"chapter_Turnpage\">",
       "<br />", "T<b>1</b>", "a\x0A\x0D" "b&nbsp;<p>c&lt;"},
      {"<h2>T</h2><div class=\"cont\">a<br />b<div class=\"chapter_Turnpage\">", "", "T",
       "a<br />b"},
      {"<h2>T</h2><div class=\"cont\">a<BR />b<div class=\"chapter_Turnpage\">", "<br />", "T",
       "a<BR />b"},
      {"nothing", "<br />", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.page));
    SiteRules rules = DefaultSiteRules();
    rules.lineBreak = c.lineBreak;
    const ChapterPreview preview = PreviewChapter(c.page, rules);
    EXPECT_EQ(Hex(c.title), Hex(preview.title));
    EXPECT_EQ(Hex(c.body), Hex(preview.body));
  }
}

// Steps (2) to (4) on a served site: the region, the first chapter's
// address and request, and its preview.
TEST(RuleStepsTest, StepsOnAServedSite) {
  const NovelSite site = MakeNovelSite(3);
  std::map<std::string, Route> routes;
  routes["/book/index.html"] = {HttpResponse(site.list_page)};
  for (const auto& chapter : site.chapters) routes[chapter.path] = {HttpResponse(chapter.page)};
  ScriptedServer server(routes);
  const PageFetcher fetcher;
  SiteRules rules = DefaultSiteRules();
  // The links in the list are paths from the root, so the server's own base address has to be the
  // prefix for the first chapter to be fetched from it.
  rules.chapterPrefix = server.Url("");
  const std::string list = fetcher.FetchSiteText(server.Url("/book/index.html"), 0);
  const std::string region = ListRegion(list, rules);
  // A position of 0 means that the region begins with this text, straight after the start marker.
  EXPECT_EQ(0u, region.find("\r\n<ul>\r\n<li><a href=\"/book/1.html\">"));
  const std::string address = FirstChapterAddress(region, rules);
  EXPECT_EQ(server.Url("/book/1.html"), address);
  const ChapterPreview preview = PreviewChapter(fetcher.FetchSiteText(address, 0), rules);
  EXPECT_EQ(Hex(site.chapters[0].title), Hex(preview.title));
  EXPECT_EQ(0u, preview.body.find("&nbsp;&nbsp;&nbsp;&nbsp;"));
  // The break made from the marker is followed by the page's own line feed, which the preview
  // keeps.
  EXPECT_NE(std::string::npos, preview.body.find("\x0A\x0D\n&nbsp;"));
  // One request for the list and one for the chapter: cutting the region, building the address and
  // making the preview send none.
  ASSERT_EQ(2u, server.Requests().size());
  EXPECT_EQ("/book/1.html", ScriptedServer::RequestTarget(server.Requests()[1]));
}

}  // namespace
}  // namespace pagewick
