#include "download/download_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/failure.h"
#include "fetch/fetch_interrupted.h"
#include "fetch/page_fetcher.h"
#include "rules/rule_steps.h"
#include "support/nginx_server.h"
#include "support/novel_site.h"
#include "support/printable.h"
#include "support/scripted_server.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// Records every event of a run as one line.
class RecordingListener : public DownloadListener {
 public:
  void ScanStarted() override { events.push_back("scan"); }
  void Chapter(int number, const std::string& title) override {
    // Hex leaves plain letters as they are, so a test can still expect a literal such as
    // "2:other".
    events.push_back(std::to_string(number) + ":" + Hex(title));
  }
  void Interrupted() override { events.push_back("interrupted"); }
  void Finished() override { events.push_back("finished"); }

  std::vector<std::string> events;
};

// The events of a run that appends chapters `from`..`to` of the site.
std::vector<std::string> ChapterEvents(const NovelSite& site, int from, int to) {
  std::vector<std::string> events;
  for (int n = from; n <= to; ++n) {
    // The run counts from 1 wherever the span starts: 3 to 4 gives "1:" with the title of
    // chapters[2] and "2:" with that of chapters[3].
    events.push_back(std::to_string(n - from + 1) + ":" + Hex(site.chapters[n - 1].title));
  }
  return events;
}

// Flattens the parts in the order given, so a test can write fixed events such as "scan" and
// computed ones side by side in nested braces.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Changes only the prefix, which a run puts before the path of a link: "p" and "/book/1.html" make
// "p/book/1.html".
SiteRules RulesFor(const std::string& prefix) {
  SiteRules rules = DefaultSiteRules();
  rules.chapterPrefix = prefix;
  return rules;
}

// Both bounds are counted from 1 and included, so 1 to 2 joins chapters[0] and chapters[1] with
// nothing between them.
std::string ExpectedSpan(const NovelSite& site, int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += site.chapters[n - 1].expected;
  return text;
}

// A site served from memory: the run's logic without sockets.
struct MemorySite {
  explicit MemorySite(const NovelSite& site) {
    // The keys carry the "p" in front because lookups come with the full address; a run with
    // another prefix finds none of these pages.
    for (const auto& chapter : site.chapters) pages["p" + chapter.path] = chapter.page;
  }
  std::string Fetch(const std::string& address) {
    // Noted before the lookup, so an address without a page still counts as fetched.
    fetched.push_back(address);
    auto page = pages.find(address);
    // The same text that PageFetcher reports for a 404 answer from a real server.
    if (page == pages.end()) throw Failure("HTTP/1.1 404 Not Found");
    return page->second;
  }
  std::map<std::string, std::string> pages;
  std::vector<std::string> fetched;
};

std::string RegionOf(const NovelSite& site) { return ListRegion(site.list_page, DefaultSiteRules()); }

// Both passes expect the same events and bytes, so pages read as UTF-8 must end up exactly like
// those read as GBK. The novel starts out non-empty to show that a run appends and does not clear
// the string.
TEST(DownloadRunTest, WholeNovelFromNginxInBothEncodings) {
  const NovelSite site = MakeNovelSite(30);
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/pagewick-run-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  site.WriteTo(root);
  NginxServer nginx = NginxServer::Start(root);
  const PageFetcher fetcher;
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8 site" : "gbk site");
    const SiteRules rules = RulesFor(nginx.Url(utf8 ? "/utf8" : "/gbk"));
    // The test fetches the list page itself: RunDownload gets the region already cut and uses the
    // fetch callback for chapters.
    const std::string list = fetcher.FetchSiteText(rules.chapterPrefix + "/book/index.html", utf8);
    DownloadCallbacks callbacks;
    callbacks.rules = [&] { return rules; };
    callbacks.fetch = [&](const std::string& address) {
      return fetcher.FetchSiteText(address, utf8);
    };
    RecordingListener listener;
    std::string novel = "earlier run";
    RunDownload(ListRegion(list, rules), callbacks, listener, &novel);
    EXPECT_EQ(Join({{"scan"}, ChapterEvents(site, 1, 30), {"finished"}}), listener.events);
    EXPECT_EQ(Hex("earlier run" + site.ExpectedNovel()), Hex(novel));
  }
  std::filesystem::remove_all(root);
}

// A chapter that cannot be fetched ends the run at once: the chapters before
// it stay appended, it is neither reported nor appended, no end is reported.
TEST(DownloadRunTest, FailedChapterBreaksTheRunOffAndKeepsWhatCame) {
  const NovelSite site = MakeNovelSite(5);
  std::map<std::string, Route> routes;
  for (const auto& chapter : site.chapters) routes[chapter.path] = {HttpResponse(chapter.page)};
  // Replaces the good route made in the loop. Chapters 4 and 5 keep theirs, so only the end of the
  // run keeps them from being fetched.
  routes["/book/3.html"] = {HttpResponse("gone", "404 Not Found")};
  ScriptedServer server(routes);
  const PageFetcher fetcher;
  DownloadCallbacks callbacks;
  callbacks.rules = [&] { return RulesFor(server.Url("")); };
  callbacks.fetch = [&](const std::string& address) { return fetcher.FetchSiteText(address, 0); };
  RecordingListener listener;
  std::string novel = "kept";
  try {
    RunDownload(RegionOf(site), callbacks, listener, &novel);
    // Reached only if the run returns normally. ADD_FAILURE marks the test as failed without
    // leaving it, so the checks below still run.
    ADD_FAILURE() << "the run did not fail";
  } catch (const Failure& failure) {
    EXPECT_EQ("HTTP/1.1 404 Not Found", failure.message());
  }
  EXPECT_EQ(Join({{"scan"}, ChapterEvents(site, 1, 2)}), listener.events);
  EXPECT_EQ(Hex("kept" + ExpectedSpan(site, 1, 2)), Hex(novel));
  // Chapters 1, 2 and the failing 3 make three requests: 3 is not tried again, and 4 and 5 are not
  // asked for.
  EXPECT_EQ(3u, server.Requests().size());
}

// The flag goes up while a chapter is being fetched, and that chapter is still reported and
// appended. With stop_during 2 of 4 chapters, 1 and 2 come, then "interrupted" and "finished",
// after two fetches.
TEST(DownloadRunTest, StopRequestIsSeenBeforeTheNextChapterOnly) {
  const NovelSite site = MakeNovelSite(4);
  struct {
    int stop_during;  // the chapter whose fetch asks to stop; 0: none
    std::vector<std::string> events;
    int appended;
  } cases[] = {
      {0, Join({{"scan"}, ChapterEvents(site, 1, 4), {"finished"}}), 4},
      {2, Join({{"scan"}, ChapterEvents(site, 1, 2), {"interrupted", "finished"}}), 2},
      {1, Join({{"scan"}, ChapterEvents(site, 1, 1), {"interrupted", "finished"}}), 1},
      // During the last chapter: nothing follows, so the run ends normally.
      {4, Join({{"scan"}, ChapterEvents(site, 1, 4), {"finished"}}), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop_during);
    MemorySite memory(site);
    bool stop = false;
    DownloadCallbacks callbacks;
    callbacks.rules = [] { return RulesFor("p"); };
    callbacks.fetch = [&](const std::string& address) {
      // For stop_during 0 this compares with "p/book/0.html", which the run does not ask for, so
      // the flag stays down.
      if (address == "p/book/" + std::to_string(c.stop_during) + ".html") stop = true;
      return memory.Fetch(address);
    };
    callbacks.stopRequested = [&] { return stop; };
    RecordingListener listener;
    std::string novel;
    RunDownload(RegionOf(site), callbacks, listener, &novel);
    EXPECT_EQ(c.events, listener.events);
    EXPECT_EQ(Hex(ExpectedSpan(site, 1, c.appended)), Hex(novel));
    // Shows that the chapters after the stop were not even fetched, which the text alone could not
    // tell.
    EXPECT_EQ(static_cast<size_t>(c.appended), memory.fetched.size());
  }
}

// The next chapter's address is told for preparing right after a page came
// in, before that page is cut and reported, and only when the next fetch
// follows for certain: never after the last link, never once a stop was
// asked for, and with the rules as they stand after the fetch.
TEST(DownloadRunTest, TheNextFetchIsToldAheadOnlyWhenItFollows) {
  const NovelSite site = MakeNovelSite(3);
  const auto chapter = [&](int n) { return ChapterEvents(site, 1, n).back(); };
  struct {
    const char* name;
    int stop_during;  // the chapter whose fetch asks to stop; 0: none
    bool new_prefix;  // the prefix changes during the first fetch
    std::vector<std::string> events;
  } cases[] = {
      {"whole run", 0, false,
       {"scan", "fetch p/book/1.html", "prepare p/book/2.html", chapter(1), "fetch p/book/2.html",
        "prepare p/book/3.html", chapter(2), "fetch p/book/3.html",
        chapter(3), "finished"}},
      {"stop during the second fetch", 2, false,
       {"scan", "fetch p/book/1.html", "prepare p/book/2.html", chapter(1), "fetch p/book/2.html",
        chapter(2), "interrupted", "finished"}},
      {"prefix typed during the first fetch", 0, true,
       {"scan", "fetch p/book/1.html", "prepare q/book/2.html", chapter(1), "fetch q/book/2.html",
        "prepare q/book/3.html", chapter(2), "fetch q/book/3.html",
        chapter(3), "finished"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySite memory(site);
    for (const auto& page : site.chapters) memory.pages["q" + page.path] = page.page;
    RecordingListener listener;
    SiteRules rules = RulesFor("p");
    bool stop = false;
    DownloadCallbacks callbacks;
    callbacks.rules = [&] { return rules; };
    callbacks.fetch = [&](const std::string& address) {
      listener.events.push_back("fetch " + address);
      if (address == "p/book/" + std::to_string(c.stop_during) + ".html") stop = true;
      if (c.new_prefix) rules.chapterPrefix = "q";
      return memory.Fetch(address);
    };
    callbacks.prepare = [&](const std::string& address) {
      listener.events.push_back("prepare " + address);
    };
    callbacks.stopRequested = [&] { return stop; };
    std::string novel;
    RunDownload(RegionOf(site), callbacks, listener, &novel);
    EXPECT_EQ(c.events, listener.events);
  }
}

// The rules are asked afresh: the address from the rules before the fetch,
// the cut from the rules after it; the scan pattern only at the start.
TEST(DownloadRunTest, RulesAreReadAfreshForEveryChapter) {
  const NovelSite site = MakeNovelSite(3);
  MemorySite memory(site);
  // Only chapter 2 gets a page under "q". The address q/book/3.html has none, so the fetch of
  // chapter 3 throws and ends the run.
  memory.pages["q/book/2.html"] = "<h3>other</h3><div class=\"cont\">x<br />y<div class=\"chapter_Turnpage\">";
  SiteRules rules = RulesFor("p");
  DownloadCallbacks callbacks;
  callbacks.rules = [&] { return rules; };
  callbacks.fetch = [&](const std::string& address) {
    std::string page = memory.Fetch(address);
    // The rules change before the callback returns, so the run already cuts this first page with
    // the new ones.
    if (address == "p/book/1.html") {
      // Typed during the first fetch: the prefix applies from chapter 2, the
      // title markers to this very page already; the chapter end marker
      // changes the link cut but no longer the scan.
      rules.chapterPrefix = "q";
      rules.titleStart = "<h3>";
      rules.titleEnd = "</h3>";
    }
    return page;
  };
  RecordingListener listener;
  std::string novel;
  EXPECT_THROW(RunDownload(RegionOf(site), callbacks, listener, &novel), Failure);
  EXPECT_EQ((std::vector<std::string>{"p/book/1.html", "q/book/2.html", "q/book/3.html"}),
            memory.fetched);
  // Chapter 1 has an empty title because its page was made for the default title markers and the
  // h3 pair finds nothing there. Chapter 2 was written with h3 tags and gives "other".
  EXPECT_EQ((std::vector<std::string>{"scan", "1:", "2:other"}), listener.events);
  const NovelChapter& first = site.chapters[0];
  // The expected text begins with the title and a two-byte line break. Skipping both leaves the
  // body, which the new title markers do not touch.
  const std::string first_body = first.expected.substr(first.title.size() + 2);
  // Chapter 1 is an empty title, LF CR and its body; chapter 2 is "other", LF CR, then x and y
  // with LF CR in place of the break tag.
  EXPECT_EQ(Hex("\x0A\x0D" + first_body + "other\x0A\x0D" "x\x0A\x0Dy"), Hex(novel));
}

// A run started inside a fetch of another run (the window's nested click)
// appends its chapters where they fall, and the outer run goes on behind.
TEST(DownloadRunTest, RunInsideAFetchAppendsInPlace) {
  const NovelSite site = MakeNovelSite(3);
  MemorySite memory(site);
  RecordingListener inner_listener;
  RecordingListener outer_listener;
  std::string novel;
  DownloadCallbacks callbacks;
  callbacks.rules = [] { return RulesFor("p"); };
  bool nested = false;
  callbacks.fetch = [&](const std::string& address) {
    if (address == "p/book/2.html" && !nested) {
      // Set before the inner run starts, because that run fetches p/book/2.html through this same
      // callback and would otherwise start yet another run, without end.
      nested = true;
      RunDownload(RegionOf(site), callbacks, inner_listener, &novel);
    }
    return memory.Fetch(address);
  };
  RunDownload(RegionOf(site), callbacks, outer_listener, &novel);
  // Each run numbers its chapters from 1 and reports to its own listener, although both append to
  // one string.
  EXPECT_EQ(Join({{"scan"}, ChapterEvents(site, 1, 3), {"finished"}}), inner_listener.events);
  EXPECT_EQ(Join({{"scan"}, ChapterEvents(site, 1, 3), {"finished"}}), outer_listener.events);
  // The outer run has appended chapter 1 when the inner one adds 1 to 3; the outer run then adds 2
  // and 3, which makes six chapters in the string.
  EXPECT_EQ(Hex(ExpectedSpan(site, 1, 1) + site.ExpectedNovel() + ExpectedSpan(site, 2, 3)),
            Hex(novel));
}

// A region that is empty or has no links is a normal run with nothing to do. A pattern that does
// not compile fails after "scan" is reported and before any fetch. Offset 15 lies beyond the 10
// characters of chapterStart, so it is counted in the longer pattern built from it.
TEST(DownloadRunTest, RegionsWithoutLinksAndBadPatterns) {
  struct {
    std::string region;
    std::string chapterStart;
    std::string failure;  // empty: the run finishes
  } cases[] = {
      {"", "<li><a href=\"", ""},
      {"<ul><li>no link</li></ul>", "<li><a href=\"", ""},
      {"<li><a href=\"/1.html\">", "<a href=\"(",
       "TPerlRegEx.Compile() - Error in regex at offset 15: missing closing parenthesis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.region);
    int fetches = 0;
    DownloadCallbacks callbacks;
    callbacks.rules = [&] {
      SiteRules rules = RulesFor("p");
      rules.chapterStart = c.chapterStart;
      return rules;
    };
    callbacks.fetch = [&](const std::string&) {
      ++fetches;
      return std::string();
    };
    RecordingListener listener;
    std::string novel = "old";
    std::string failure;
    try {
      RunDownload(c.region, callbacks, listener, &novel);
    } catch (const Failure& error) {
      failure = error.message();
    }
    // The text stays empty when nothing is thrown, so this one comparison catches both a missing
    // failure and an unexpected one.
    EXPECT_EQ(c.failure, failure);
    const std::vector<std::string> events =
        c.failure.empty() ? std::vector<std::string>{"scan", "finished"}
                          : std::vector<std::string>{"scan"};
    EXPECT_EQ(events, listener.events);
    EXPECT_EQ("old", novel);
    EXPECT_EQ(0, fetches);
  }
}

// A fetch that the front end broke off (stop or close while it waited) ends
// the run as a stop before that chapter, against a server that never answers.
TEST(DownloadRunTest, InterruptedFetchEndsTheRunAsAStop) {
  const NovelSite site = MakeNovelSite(3);
  const std::string first = HttpResponse(site.chapters[0].page);
  ScriptedServer server([&](const std::string& request) {
    return ScriptedServer::RequestTarget(request) == "/book/1.html" ? Script::Bytes(first)
                                                                    : Script().Stall();
  });
  // The callback must reach the fetcher it is itself passed to, so it goes through this pointer,
  // which is set once the fetcher exists and before the run starts.
  const PageFetcher* waiting = nullptr;
  bool interrupted = false;
  const PageFetcher fetcher([&] {
    // Two requests mean that chapter 2 has reached the server and is stalled there. The flag keeps
    // Interrupt to a single call.
    if (!interrupted && server.Requests().size() == 2) {
      interrupted = true;
      waiting->Interrupt();
    }
  });
  waiting = &fetcher;
  DownloadCallbacks callbacks;
  callbacks.rules = [&] { return RulesFor(server.Url("")); };
  callbacks.fetch = [&](const std::string& address) { return fetcher.FetchSiteText(address, 0); };
  RecordingListener listener;
  std::string novel;
  RunDownload(RegionOf(site), callbacks, listener, &novel);
  EXPECT_EQ(Join({{"scan"}, ChapterEvents(site, 1, 1), {"interrupted", "finished"}}),
            listener.events);
  EXPECT_EQ(Hex(site.chapters[0].expected), Hex(novel));
  EXPECT_EQ(2u, server.Requests().size());
}

// An empty page still makes a chapter: an empty title, and LF CR alone.
TEST(DownloadRunTest, EmptyPageGivesAnEmptyChapter) {
  DownloadCallbacks callbacks;
  callbacks.rules = [] { return RulesFor("p"); };
  callbacks.fetch = [](const std::string&) { return std::string(); };
  RecordingListener listener;
  std::string novel = "a";
  RunDownload("<li><a href=\"/1\"><li><a href=\"/2\">", callbacks, listener, &novel);
  EXPECT_EQ((std::vector<std::string>{"scan", "1:", "2:", "finished"}), listener.events);
  // The "a" was there before; each of the two chapters then adds one LF CR pair and nothing else.
  EXPECT_EQ("a\x0A\x0D\x0A\x0D", novel);
}

}  // namespace
}  // namespace pagewick
