/*
 * Checks that the rules SuggestRules works out from a list page's address read the same book as
 * rules written by hand. The pages come from memory: a LayoutSite answers each address from its
 * layout's files, and its Source() is what both the finder and BookOf fetch through. BookOf then
 * runs a set of rules over the list pages and the chapter pages, so two sets of rules are compared
 * by the text they yield. Each run gets a LayoutSite of its own, which keeps the addresses asked
 * by the finder apart from those BookOf asks. The last two tests look at the markers themselves
 * and at a page that is no list.
 */
#include "download/rule_suggestion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "fetch/page_text.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter_list.h"
#include "rules/markers.h"
#include "rules/page_chain.h"
#include "rules/paged_chapter.h"
#include "settings/serial_rules.h"
#include "support/site_layouts.h"
#include "support/site_templates.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

constexpr char kBase[] = "http://site.test";

// The layout's pages as a site serves them; every address asked is kept.
struct LayoutSite {
  // Held by reference, so the layout must outlive the site.
  const SiteLayout& layout;
  std::vector<std::string> asked;

  FetchedPage operator()(const std::string& address) {
    asked.push_back(address);
    FetchedPage page;
    std::string path = address.rfind(kBase, 0) == 0 ? address.substr(sizeof kBase - 1) : "";
    // A folder is served by its index page, "/" by "/index.html"; asked still holds the address as
    // it was given.
    if (!path.empty() && path.back() == '/') path += "index.html";
    const std::string body = LayoutFile(layout, path);
    // An empty body stands for a page the site lacks, so a layout file without content would
    // answer 404 too.
    if (body.empty()) {
      page.why = {PageFailureKind::kHttpStatus, 404, ""};
      return page;
    }
    page.ok = true;
    page.encoding = EncodingFor(EncodingChoice::kAuto, true, "text/html", body);
    page.text = PageToLosslessGbk(body, page.encoding);
    page.finalAddress = address;
    return page;
  }
  // The returned function holds a pointer to this object: it must not outlive the site, and its
  // fetches are added to the same asked.
  PageSource Source() {
    return [this](const std::string& address) { return (*this)(address); };
  }
};

// The book the rules read from the site: each chapter's title and cleaned
// text, as the download reads them.
std::vector<std::string> BookOf(const SerialRules& rules, LayoutSite& site) {
  const PageSource fetch = site.Source();
  // Only the text goes on; whether the fetch succeeded is not looked at here.
  const auto text = [&](const std::string& address) { return fetch(address).text; };
  const FollowedPages list = FollowPages(rules.site.listAddress, {}, rules.site.chapterPrefix,
                                         rules.paging.list.start, rules.paging.list.end, text);
  const ChapterList chapters = ReadChapterList(
      JoinListRegions(list.pages, rules.site.listStart, rules.site.listEnd), rules.site, rules.book);
  std::vector<std::string> book;
  for (size_t i = 0; i < chapters.chapters.size(); ++i) {
    // The list and the next chapter's address are given as stops, since a chapter's last page may
    // link on to either and that page is not part of this chapter. The last chapter has only the
    // list.
    std::vector<std::string> stops = {rules.site.listAddress};
    if (i + 1 < chapters.chapters.size()) stops.push_back(chapters.chapters[i + 1].address);
    const FollowedPages pages =
        FollowPages(chapters.chapters[i].address, stops, rules.site.chapterPrefix,
                    rules.paging.chapter.start, rules.paging.chapter.end, text);
    // The title is cut from the first page alone, the body from all the pages joined.
    const CleanedChapter chapter = CleanUpChapter(
        TextBetween(pages.pages[0], rules.site.titleStart, rules.site.titleEnd),
        JoinedChapterBody(pages.pages, rules.site.bodyStart, rules.site.bodyEnd, rules.site.lineBreak),
        rules.book.cleanup);
    book.push_back(chapter.title + "\n" + chapter.body);
  }
  return book;
}

SerialRules HandRules(const SiteLayout& layout) {
  // The rules pass through a real file because IniFile is given a path; "wb" keeps their bytes and
  // line ends as the layout has them.
  const std::string path = MakeTempFolder() + "/setup.ini";
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(layout.handRules.data(), 1, layout.handRules.size(), file);
  std::fclose(file);
  SerialRules rules = ReadSerialRules(IniFile(path));
  std::remove(path.c_str());
  return rules;
}

TEST(RuleSuggestionTest, SuggestedRulesReadTheBookOfTheReadersRules) {
  for (const SiteLayout& layout : SiteLayouts(kBase)) {
    SCOPED_TRACE(layout.name);
    LayoutSite site{layout, {}};
    const Suggestion suggestion = SuggestRules(kBase + layout.listPath, site.Source());
    ASSERT_EQ(suggestion.stop, SuggestionStop::kNone);
    EXPECT_TRUE(suggestion.finding.missing.empty());
    const SerialRules hand = HandRules(layout);
    EXPECT_EQ(suggestion.finding.rules.site.novelName, hand.site.novelName);
    EXPECT_EQ(suggestion.finding.rules.site.utf8, hand.site.utf8);
    // Rules that shape the list and mark placeholders, only where the pages call for them.
    const CleanupRules& cleanup = suggestion.finding.rules.book.cleanup;
    EXPECT_EQ(cleanup.addressGroup, hand.book.cleanup.addressGroup);
    EXPECT_EQ(cleanup.placeholders, hand.book.cleanup.placeholders);
    EXPECT_EQ(cleanup.minimumCharacters, hand.book.cleanup.minimumCharacters);
    EXPECT_EQ(suggestion.finding.chapters.size(), layout.chapters);
    // Nothing asked twice; at most six chapters besides the list.
    const std::set<std::string> distinct(site.asked.begin(), site.asked.end());
    EXPECT_EQ(distinct.size(), site.asked.size());
    EXPECT_LE(suggestion.samples.size(), kSuggestionSamples);

    LayoutSite readers{layout, {}};
    const std::vector<std::string> expected = BookOf(hand, readers);
    // Checked before the comparison, so that two books equally short of chapters cannot pass as
    // the same.
    ASSERT_EQ(expected.size(), layout.chapters);
    LayoutSite suggested{layout, {}};
    EXPECT_EQ(BookOf(suggestion.finding.rules, suggested), expected);
  }
}

// The templates of real sites, read from memory: what the companion's test
// downloads over the network, here in a moment for every change of the finder.
TEST(RuleSuggestionTest, SuggestedRulesReadEveryTemplateAsTheReaderDoes) {
  for (const SiteTemplate& t : SiteTemplates(kBase, kBase)) {
    const SiteLayout& layout = t.site;
    SCOPED_TRACE(layout.name);
    LayoutSite site{layout, {}};
    const Suggestion suggestion = SuggestRules(kBase + layout.listPath, site.Source());
    ASSERT_EQ(suggestion.stop, SuggestionStop::kNone);
    // Compared with an empty list rather than asked for empty(), so that a failure prints the
    // missing rules.
    EXPECT_EQ(suggestion.finding.missing, std::vector<MissingRule>{});
    EXPECT_EQ(suggestion.finding.chapters.size(), layout.chapters);
    LayoutSite readers{layout, {}};
    const std::vector<std::string> expected = BookOf(HandRules(layout), readers);
    ASSERT_EQ(expected.size(), layout.chapters);
    LayoutSite suggested{layout, {}};
    EXPECT_EQ(BookOf(suggestion.finding.rules, suggested), expected);
  }
}

// Different markers can cut out the same text, so equal books do not settle which were chosen;
// here the exact strings are compared.
TEST(RuleSuggestionTest, FindsShortLiteralMarkers) {
  struct Case {
    const char* layout;
    const char* listStart;
    const char* listEnd;
    const char* chapterStart;
    const char* titleStart;
    const char* titleEnd;
    const char* bodyStart;
    const char* bodyEnd;
  } cases[] = {
      {"dl_gbk_newest_block", "<dl>", "</dl>", "href=\"", "<h1>", "</h1>", "<div id=\"content\">",
       "</div>"},
      {"table_utf8_title_only", "<tbody>", "</tbody>", "href=\"", "<title>", "_",
       "<div id=\"BookText\">", "</div>"},
      {"ul_gbk_paged_minified", "<ul>", "</ul>", "href=\"", "<h1 class=\"t\">", "</h1>",
       "<div id=\"txt\">", "</div>"},
  };
  const std::vector<SiteLayout> layouts = SiteLayouts(kBase);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    for (const SiteLayout& layout : layouts) {
      if (layout.name != c.layout) continue;
      LayoutSite site{layout, {}};
      // Copied out, because the Suggestion is a temporary that is gone after this statement.
      const SiteRules found = SuggestRules(kBase + layout.listPath, site.Source()).finding.rules.site;
      EXPECT_EQ(found.listStart, c.listStart);
      EXPECT_EQ(found.listEnd, c.listEnd);
      EXPECT_EQ(found.chapterStart, c.chapterStart);
      EXPECT_EQ(found.titleStart, c.titleStart);
      EXPECT_EQ(found.titleEnd, c.titleEnd);
      EXPECT_EQ(found.bodyStart, c.bodyStart);
      EXPECT_EQ(found.bodyEnd, c.bodyEnd);
    }
  }
}

TEST(RuleSuggestionTest, AHomePageIsNoListAndNoChapterIsFetched) {
  SiteLayout home;
  home.files["/index.html"] = HomePage();
  LayoutSite site{home, {}};
  // The base is made a string first, as two character arrays cannot be joined with +.
  const Suggestion suggestion = SuggestRules(std::string(kBase) + "/", site.Source());
  EXPECT_EQ(suggestion.finding.missing, std::vector<MissingRule>{MissingRule::kChapterList});
  // The whole record is compared: one entry means the page was asked for once and no link on it
  // was followed.
  EXPECT_EQ(site.asked, std::vector<std::string>{std::string(kBase) + "/"});
}

}  // namespace
}  // namespace pagewick
