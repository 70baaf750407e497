/*
 * Checks how a chapter spread over several pages is followed from link to link. NextPageAddress
 * cuts one link out of a page, PageChain decides whether that link is still wanted, and
 * FollowPages drives the chain with a fetch function that the caller supplies. The tests pass
 * lambdas for that function, so no server is needed and the fetched addresses can be recorded. The
 * last test covers list pages, whose marked regions are joined into one string.
 */
#include "rules/page_chain.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/printable.h"

namespace pagewick {
namespace {

const char kPrefix[] = "http://127.0.0.1";
// Ends right at the opening quote of the link, so the text cut between kStart and kEnd is the bare
// address.
const char kStart[] = "<a id=\"next\" href=\"";
const char kEnd[] = "\">";

// A chapter page whose "next page" link points to `link` ("" for none).
std::string Page(const std::string& body, const std::string& link) {
  std::string page = "<div class=\"cont\">" + body + "</div>";
  // With no link the whole anchor is left out, so the start marker is missing from the page, which
  // is a different case from an anchor with an empty address.
  if (!link.empty()) page += "<a id=\"next\" href=\"" + link + "\">\xCF\xC2\xD2\xBB\xD2\xB3</a>";
  return page;
}

// An empty result means that there is no next page. The prefix is not added in that case, so
// callers can test the result for emptiness.
TEST(NextPageAddressTest, PrefixPlusTheCutLink) {
  struct {
    std::string page;
    std::string start;
    std::string end;
    std::string address;
  } cases[] = {
      {Page("x", "/1_2.html"), kStart, kEnd, "http://127.0.0.1/1_2.html"},
      {Page("x", ""), kStart, kEnd, ""},
      {"<a id=\"next\" href=\"\">", kStart, kEnd, ""},      // empty link
      {"<a id=\"next\" href=\"/2", kStart, kEnd, ""},         // no end marker
      // The last page: no start marker, but the end marker further on. The
      // marker cut alone would give the bytes from position 19 to it.
      {"<div class=\"cont\">text</div><a href=\"/list/\">index</a>", kStart, kEnd, ""},
      {Page("x", "/2"), "", kEnd, ""},                       // rule not set
      {Page("x", "/2"), kStart, "", ""},
      // The start marker's first byte is the trail byte of a GBK character:
      // not a match, so no link.
      {"\xB0[/2]", "[", "]", ""},
      {"\xB0\xA1[/2]", "[", "]", "http://127.0.0.1/2"},
      {std::string("[/2\0]", 5), "[", "]", ""},               // the search ends at a zero byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.address, NextPageAddress(c.page, kPrefix, c.start, c.end)) << Hex(c.page);
  }
  // With an empty prefix the link comes back as it was cut.
  EXPECT_EQ("/3", NextPageAddress("[/3]", "", "[", "]"));
}

TEST(PageChainTest, StopsAtNoLinkTheNextChapterASeenPageOrTheLimit) {
  // Each site maps a path to the path its page links to.
  struct {
    const char* name;
    std::map<std::string, std::string> links;
    // Paths that must not be fetched; the loop below puts the prefix in front, because the chain
    // compares full addresses.
    std::vector<std::string> stops;
    // Serves both as the expected order of fetches and, through its first entry, as the start of
    // the chain.
    std::vector<std::string> pages;
    ChainEnd end;
  } cases[] = {
      {"three pages", {{"/1", "/1_2"}, {"/1_2", "/1_3"}, {"/1_3", ""}}, {"/2"},
       {"/1", "/1_2", "/1_3"}, ChainEnd::kNoNextLink},
      {"single page", {{"/1", ""}}, {"/2"}, {"/1"}, ChainEnd::kNoNextLink},
      {"last page links to the next chapter", {{"/1", "/1_2"}, {"/1_2", "/2"}}, {"/2"},
       {"/1", "/1_2"}, ChainEnd::kStopAddress},
      {"last chapter links to the list", {{"/9", "/9_2"}, {"/9_2", "/list/"}}, {"/list/"},
       {"/9", "/9_2"}, ChainEnd::kStopAddress},
      {"loop back to the first", {{"/1", "/1_2"}, {"/1_2", "/1_3"}, {"/1_3", "/1"}}, {},
       {"/1", "/1_2", "/1_3"}, ChainEnd::kSeenBefore},
      {"self link", {{"/1", "/1"}}, {"/2"}, {"/1"}, ChainEnd::kSeenBefore},
  };
  for (const auto& c : cases) {
    std::vector<std::string> fetched;
    const FollowedPages followed = FollowPages(
        std::string(kPrefix) + "/" + c.pages[0].substr(1), [&] {
          std::vector<std::string> stops;
          for (const std::string& stop : c.stops) stops.push_back(kPrefix + stop);
          return stops;
        }(),
        kPrefix, kStart, kEnd, [&](const std::string& address) {
          const std::string path = address.substr(std::string(kPrefix).size());
          fetched.push_back(path);
          // The map's at() throws for a path without an entry, so fetching a stop address such as
          // "/2" or "/list/" fails the test instead of passing unnoticed.
          return Page("body of " + path, c.links.at(path));
        });
    EXPECT_EQ(c.pages, fetched) << c.name;
    std::vector<std::string> addresses;
    for (const std::string& path : c.pages) addresses.push_back(kPrefix + path);
    EXPECT_EQ(addresses, followed.addresses) << c.name;
    ASSERT_EQ(c.pages.size(), followed.pages.size()) << c.name;
    EXPECT_EQ(Page("body of " + c.pages.back(), c.links.at(c.pages.back())),
              followed.pages.back()) << c.name;
    EXPECT_EQ(c.end, followed.end) << c.name;
  }
}

// Each page links to its own address plus one "x", so no address repeats and only the limit can
// end the chain. Page n has n - 1 of them: the fiftieth and last address is "/p1" with 49. No
// limit is passed here, so this also fixes the default at 50.
TEST(PageChainTest, AnEndlessChainEndsAtFiftyPages) {
  int fetches = 0;
  const FollowedPages followed = FollowPages(
      "/p1", {}, "", "[", "]", [&](const std::string& address) {
        ++fetches;
        return "[" + address + "x]";  // always a new page
      });
  EXPECT_EQ(50, fetches);
  ASSERT_EQ(50u, followed.addresses.size());
  EXPECT_EQ("/p1", followed.addresses.front());
  EXPECT_EQ("/p1" + std::string(49, 'x'), followed.addresses.back());
  EXPECT_EQ(ChainEnd::kPageLimit, followed.end);

  // A limit of 1 still fetches the first page; its link is not followed and the end is reported as
  // the limit.
  const FollowedPages one = FollowPages("/p1", {}, "", "[", "]",
                                        [](const std::string& a) { return "[" + a + "x]"; }, 1);
  EXPECT_EQ(std::vector<std::string>{"/p1"}, one.addresses);
  EXPECT_EQ(ChainEnd::kPageLimit, one.end);
}

// Follow takes the page just fetched and returns the next address, or "" once the chain has ended.
// The end is final: the later link to "/c" neither joins the addresses nor changes the recorded
// reason. The stop address itself is not among the addresses either.
TEST(PageChainTest, StepByStepAndAfterTheEnd) {
  PageChain chain("/a", {"/next"});
  EXPECT_EQ("/a", chain.wanted());
  EXPECT_EQ(ChainEnd::kGoingOn, chain.end());
  EXPECT_EQ("/b", chain.Follow("[/b]", "", "[", "]"));
  EXPECT_EQ("", chain.Follow("[/next]", "", "[", "]"));
  EXPECT_EQ(ChainEnd::kStopAddress, chain.end());
  EXPECT_EQ("", chain.Follow("[/c]", "", "[", "]"));
  EXPECT_EQ((std::vector<std::string>{"/a", "/b"}), chain.addresses());
  EXPECT_EQ(ChainEnd::kStopAddress, chain.end());

  // An empty start address ends the chain before anything is fetched; if the lambda were called,
  // its Failure would escape and fail the test.
  PageChain empty("", {});
  EXPECT_EQ("", empty.wanted());
  EXPECT_EQ(ChainEnd::kNoNextLink, empty.end());
  EXPECT_TRUE(FollowPages("", {}, "", "[", "]", [](const std::string&) -> std::string {
                throw Failure("fetched");
              }).pages.empty());
}

// The first page succeeds and the second throws. The Failure passes through FollowPages with its
// message unchanged, so the caller gets no partial result.
TEST(PageChainTest, AFailedFetchEndsTheCall) {
  std::string failure;
  try {
    FollowPages("/1", {}, "", "[", "]", [](const std::string& address) -> std::string {
      if (address == "/2") throw Failure("Socket Error # 10061");
      return "[/2]";
    });
  } catch (const Failure& error) {
    failure = error.message();
  }
  EXPECT_EQ("Socket Error # 10061", failure);
}

// Each page gives its first region only, so the "no" in a second region is dropped, and nothing is
// put between the regions of two pages.
TEST(JoinListRegionsTest, RegionsOneAfterTheOther) {
  const std::string start = "<div class=\"booklist\">";
  const std::string end = "<div class=\"tishi\">";
  struct {
    std::vector<std::string> pages;
    std::string joined;
  } cases[] = {
      {{start + "<li>1</li>" + end, "x" + start + "<li>2</li>" + end + start + "no" + end},
       "<li>1</li><li>2</li>"},
      {{start + "<li>1</li>", start + "<li>2</li>" + end}, "<li>2</li>"},  // no end: empty
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.joined, JoinListRegions(c.pages, start, end)) << testing::PrintToString(c.pages);
  }
}

}  // namespace
}  // namespace pagewick
