// pagewick-cli download against the scripted server: retries, what is not
// retried, pages past a limit, exit codes, the JSON events and Ctrl+C or
// SIGTERM in the middle of a run.
#include <signal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_process.h"
#include "support/hostile_pages.h"
#include "support/site_setup.h"
#include "support/scripted_server.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// The page served as /c/n.html. Its title, body, line break and escaped ampersand each exercise
// one step of the text extraction, so a change here needs the matching change in ChapterText.
std::string ChapterPage(int n) {
  return "<html><h1>T" + std::to_string(n) + "</h1><p>line " + std::to_string(n) +
         "a<br>line b&amp;c</p></html>";
}
// What the window's rules make of ChapterPage(n), worked out by hand.
std::string ChapterText(int n) {
  // A break is "\n\r", in that order, both after the title and for <br>, and &amp; comes out as a
  // plain "&". Nothing follows the last line, so chapters joined in a book run straight on:
  // "...line b&cT2\n\r...".
  return "T" + std::to_string(n) + "\n\rline " + std::to_string(n) + "a\n\rline b&c";
}
// The links run from /c/1.html to /c/count.html in ascending order, so a chapter's number in the
// events is also the number in its address. The form of the link has to fit chapterStart and
// chapterEnd in WriteRules.
std::string ListPage(int count) {
  std::string list = "<html><ul>\r\n";
  for (int n = 1; n <= count; ++n) {
    list += "<li><a href=\"/c/" + std::to_string(n) + ".html\">" + std::to_string(n) + "</a></li>\r\n";
  }
  return list + "</ul></html>";
}

// Writes rules that fit ListPage and ChapterPage and returns the result of WriteSetupIni, which
// the tests pass to --rules. `chapterStart` is a parameter so that a test can put in a pattern
// that does not compile.
std::string WriteRules(const std::string& folder, const std::string& base,
                       const std::string& chapterStart = "<a href=\"") {
  SiteRules rules = GbkSiteRules(base, base + "/list");
  rules.listStart = "<ul>";
  rules.listEnd = "</ul>";
  // What stands between chapterStart and chapterEnd is the chapter's address: <a href="/c/3.html">
  // yields /c/3.html.
  rules.chapterStart = chapterStart;
  rules.chapterEnd = "\">";
  rules.titleStart = "<h1>";
  rules.titleEnd = "</h1>";
  rules.bodyStart = "<p>";
  rules.bodyEnd = "</p>";
  rules.lineBreak = "<br>";
  return WriteSetupIni(folder, rules);
}

// Each line of stdout has to be one JSON value. nlohmann's parse throws on anything else, an empty
// line included, so stray output in a --json run fails the test.
std::vector<nlohmann::json> Events(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

// Counts over the server's whole life, not per run: a test that runs the program twice against one
// site has to ask between the runs. The comparison is exact, so /c/1.html does not count
// /c/10.html.
size_t RequestsFor(const ScriptedServer& server, const std::string& target) {
  size_t count = 0;
  for (const std::string& request : server.Requests()) {
    if (ScriptedServer::RequestTarget(request) == target) ++count;
  }
  return count;
}

// Per path, the scripts of the first tries; later tries get the page.
// The scripted server closes every connection after one response; saying
// so keeps curl from pooling it. A request sent on a pooled connection the
// server has just closed is reset, and its retry would take the next script.
std::string Closing(std::string_view body, std::string_view status = "200 OK") {
  std::string response = HttpResponse(body, status);
  // The first "\r\n" ends the status line, so the header goes in directly after it, ahead of the
  // other headers and well clear of the body.
  response.insert(response.find("\r\n") + 2, "Connection: close\r\n");
  return response;
}

// A site with a list page and `chapters` chapter pages, where a path can be given scripts that are
// used up one per request before its normal answer returns. The counts live as long as the object,
// so a rerun against the same site continues where the first run stopped.
class FaultySite {
 public:
  explicit FaultySite(int chapters, std::map<std::string, std::vector<Script>> faults,
                      milliseconds delay = milliseconds(0))
      : chapters_(chapters), faults_(std::move(faults)), delay_(delay),
        server_([this](const std::string& request) { return Choose(request); }) {}

  ScriptedServer& server() { return server_; }

 private:
  // Runs for each request the server takes. The lock makes reading and raising the count one step,
  // so two requests for the same path at the same time cannot take the same script.
  Script Choose(const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    std::lock_guard<std::mutex> lock(mutex_);
    // `seen` is the number of earlier requests for this path. With one script for /c/3.html, the
    // first request has seen 0 and gets the script; the second has seen 1, which is not below the
    // size 1, and gets the page.
    const int seen = tries_[target]++;
    // Faults are looked up before the normal pages, so /list can be made to fail as well as a
    // chapter.
    auto fault = faults_.find(target);
    if (fault != faults_.end() && seen < static_cast<int>(fault->second.size())) {
      return fault->second[seen];
    }
    if (target == "/list") return Script::Bytes(Closing(ListPage(chapters_)));
    int n = 0;
    if (std::sscanf(target.c_str(), "/c/%d.html", &n) == 1 && n >= 1 && n <= chapters_) {
      // The delay applies to normal chapter pages only; the list, the 404 answer and scripted
      // faults go out without it.
      return Script().Pause(delay_).Send(Closing(ChapterPage(n)));
    }
    return Script::Bytes(Closing("missing", "404 Not Found"));
  }

  int chapters_;
  std::map<std::string, std::vector<Script>> faults_;
  milliseconds delay_;
  std::mutex mutex_;
  std::map<std::string, int> tries_;
  // Declared last, so it is built after and destroyed before the members that Choose uses through
  // the captured `this`.
  ScriptedServer server_;
};

// Appends `times` copies of the response to a path's scripts. After that many requests the normal
// page comes back, so `times` has to exceed the tries a test allows.
Script Always(const std::string& response, int times, std::vector<Script>* into) {
  for (int i = 0; i < times; ++i) into->push_back(Script::Bytes(response));
  return Script();
}

TEST(DownloadFaultsTest, RetriesWhatMayHealAndListsWhatFailedInOrder) {
  std::map<std::string, std::vector<Script>> faults;
  faults["/c/2.html"] = {Script::Bytes(
      "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 1\r\nContent-Length: 0\r\n\r\n")};
  faults["/c/3.html"] = {Script::Bytes(Closing("busy", "503 Service Unavailable"))};
  // The header promises 400 bytes, but the connection is reset after the first few: a page cut off
  // midway has to count as a failed connection, not as a short chapter.
  faults["/c/4.html"] = {Script()
                             .Send("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n<html><h1>T4")
                             .Pause(milliseconds(50))
                             .Reset()};
  // The same unfinished page, but the connection stays open and silent, so it is --idle-timeout
  // that ends the try.
  faults["/c/5.html"] = {
      Script().Send("HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n<html><h1>T5").Stall()};
  Always(Closing("gone", "404 Not Found"), 10, &faults["/c/6.html"]);
  Always(Closing("down", "502 Bad Gateway"), 10, &faults["/c/7.html"]);
  FaultySite site(8, faults);

  const std::string work = MakeTempFolder();
  const CliRun run = RunCli({"download", "--rules", WriteRules(work, site.server().Url("")), "-o",
                             "out.txt", "-j", "4", "--json", "--retries", "2", "--backoff", "20",
                             "--retry-after-cap", "0.3", "--idle-timeout", "0.5"},
                            work);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The book is a beginning of the novel: chapter 8 is stored, but waits
  // in the store until 6 and 7 are there too.
  EXPECT_EQ(ReadFile(work + "/out.txt"), ChapterText(1) + ChapterText(2) + ChapterText(3) +
                                             ChapterText(4) + ChapterText(5));
  EXPECT_EQ(RequestsFor(site.server(), "/c/6.html"), 1u);  // a 404 is final
  EXPECT_EQ(RequestsFor(site.server(), "/c/7.html"), 3u);  // the first try and two more
  EXPECT_EQ(RequestsFor(site.server(), "/c/1.html"), 1u);

  std::vector<nlohmann::json> events = Events(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["event"], "start");
  EXPECT_EQ(events.front()["chapters"], 8);
  std::vector<int> reported;  // chapter and failure events, in order
  std::map<int, std::vector<nlohmann::json>> retries;
  for (const auto& event : events) {
    if (event["event"] == "chapter" || event["event"] == "failure") reported.push_back(event["number"]);
    if (event["event"] == "retry") retries[event["number"]].push_back(event);
  }
  // Four transfers finish in varying order, yet chapters are reported by number, with the failures
  // of 6 and 7 in their places.
  EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(retries[2].size(), 1u);
  EXPECT_EQ(retries[2][0]["reason"], "HTTP 429");
  EXPECT_EQ(retries[2][0]["kind"], "http-status");
  EXPECT_EQ(retries[2][0]["wait_ms"], 300);  // Retry-After: 1, capped at 0.3 s
  ASSERT_EQ(retries[3].size(), 1u);
  EXPECT_EQ(retries[3][0]["reason"], "HTTP 503");
  ASSERT_EQ(retries[4].size(), 1u);
  // rfind with position 0 finds only a match at the very start, so this checks the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(retries[4][0]["reason"].get<std::string>().rfind("connection failed", 0), 0u);
  EXPECT_EQ(retries[4][0]["kind"], "connect");
  ASSERT_EQ(retries[5].size(), 1u);
  EXPECT_EQ(retries[5][0]["reason"].get<std::string>().rfind("timed out", 0), 0u);
  EXPECT_EQ(retries[5][0]["kind"], "timeout");
  EXPECT_EQ(retries[7].size(), 2u);
  EXPECT_EQ(retries.count(6), 0u);

  const nlohmann::json& done = events.back();
  EXPECT_EQ(done["event"], "done");
  EXPECT_EQ(done["written"], 5);
  // Chapter 8 is not listed: `missing` names the chapters that could not be had, not those stored
  // and waiting behind a gap.
  EXPECT_EQ(done["missing"], nlohmann::json::array({6, 7}));
  EXPECT_EQ(done["exit_code"], 1);
  EXPECT_EQ(done["interrupted"], false);
  ASSERT_EQ(done["failed"].size(), 2u);
  EXPECT_EQ(done["failed"][0]["number"], 6);
  EXPECT_EQ(done["failed"][0]["reason"], "HTTP 404");
  EXPECT_EQ(done["failed"][0]["kind"], "http-status");
  EXPECT_EQ(done["failed"][0]["url"], site.server().Url("/c/6.html"));
  EXPECT_EQ(done["failed"][0]["reason"], "HTTP 404");
  EXPECT_EQ(done["failed"][1]["number"], 7);
  EXPECT_EQ(done["failed"][1]["reason"], "HTTP 502");
}

// Code 3 stands for a list page that cannot be fetched, code 2 for unusable rules or a wrong
// command line. In every case an existing output file has to survive.
TEST(DownloadFaultsTest, ExitCodesForTheListPageTheRulesAndTheCommandLine) {
  std::map<std::string, std::vector<Script>> faults;
  Always(Closing("gone", "404 Not Found"), 10, &faults["/list"]);
  FaultySite broken(2, faults);
  FaultySite good(2, {});
  const std::string work = MakeTempFolder();
  WriteFile(work + "/old.txt", "older file");
  const std::string brokenList = WriteRules(MakeTempFolder(), broken.server().Url(""));
  // The parenthesis in "(<a" is never closed. The expected offset 8 lies past these three
  // characters because it counts in the longer pattern that is compiled.
  const std::string badPattern = WriteRules(MakeTempFolder(), good.server().Url(""), "(<a");
  struct {
    std::vector<std::string> args;
    int exitCode;
    const char* errPart;
  } cases[] = {
      {{"download", "--rules", brokenList, "-o", "old.txt"}, 3,
       "HTTP 404"},
      {{"download", "--rules", badPattern, "-o", "old.txt"}, 2,
       "TPerlRegEx.Compile() - Error in regex at offset 8: missing closing parenthesis"},
      {{"download", "--rules", work + "/none.ini", "-o", "old.txt"}, 2, "does not exist"},
      {{"download", "-j", "0"}, 2, "-j"},
      {{"download", "--format", "pdf"}, 2, "--format"},
      {{"grab"}, 2, "there is no command \"grab\"; the commands are check, download"},
      {{"fetch"}, 2, "there is no command \"fetch\"; did you mean \"refetch\"?"},
      {{"--json"}, 2, "subcommand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    const CliRun run = RunCli(c.args, work);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(work + "/old.txt"), "older file");
  }
}

// A JSON download of `site` into out.txt, two chapters at a time, with its
// store in `work`.
std::vector<std::string> TwoAtATime(const std::string& work, FaultySite& site) {
  // The rules and the store path are fixed in the returned arguments, so running them a second
  // time continues from the same store.
  return {"download", "--rules", WriteRules(work, site.server().Url("")), "-o", "out.txt",
          "-j",       "2",       "--json", "--state", work + "/novel.sqlite"};
}

// Runs the companion and sends it `signal` `wait` after it told chapter 5.
CliRun StopAfterChapterFive(const std::vector<std::string>& args, const std::string& work,
                            int signal, milliseconds wait) {
  // `watch` gets all the output so far on each call, so once chapter 5 is in it the text matches
  // every time; `sent` keeps it to one signal.
  bool sent = false;
  return RunCli(args, work, std::chrono::seconds(30), [&](pid_t pid, const std::string& out) {
    // The comma ends the number, so chapters 50 to 59 would not match.
    if (!sent && out.find("\"number\":5,") != std::string::npos) {
      std::this_thread::sleep_for(wait);
      ::kill(pid, signal);
      sent = true;
    }
  });
}

TEST(DownloadFaultsTest, CtrlCOrTermWritesTheChaptersDoneSoFarInOrderAndARerunCompletesIt) {
  // 40 pages of 100 ms, two at a time, take about 2 s, which leaves ample time for the signal to
  // arrive before the end.
  FaultySite site(40, {}, milliseconds(100));
  std::string expectedAll;
  for (int n = 1; n <= 40; ++n) expectedAll += ChapterText(n);
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    // A new folder means a new store, so the SIGTERM round starts from nothing although both
    // rounds share the site.
    const std::string work = MakeTempFolder();
    WriteFile(work + "/out.txt", "older file");
    const std::vector<std::string> args = TwoAtATime(work, site);
    const CliRun run = StopAfterChapterFive(args, work, signal, milliseconds(0));
    // 130 is the shell's code for SIGINT, 128 + 2; SIGTERM is expected to give the same code, not
    // 143.
    EXPECT_EQ(run.exitCode, 130) << run.err;
    std::vector<nlohmann::json> events = Events(run.out);
    ASSERT_FALSE(events.empty());
    const nlohmann::json& done = events.back();
    EXPECT_EQ(done["event"], "done");
    EXPECT_EQ(done["interrupted"], true);
    const int written = done["written"];
    const int fetched = done["fetched"];
    EXPECT_GE(written, 5);
    EXPECT_LT(written, 40);
    std::string expected;
    for (int n = 1; n <= written; ++n) expected += ChapterText(n);
    EXPECT_EQ(ReadFile(work + "/out.txt"), expected);

    const CliRun rerun = RunCli(args, work);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(ReadFile(work + "/out.txt"), expectedAll);
    events = Events(rerun.out);
    ASSERT_FALSE(events.empty());
    // A chapter behind the first gap may have come in before the signal: it
    // is stored, not in the book yet, and not fetched again.
    EXPECT_GE(fetched, written);
    // `fetched` counts one run only: if the first run fetched 8 chapters, the rerun fetches the
    // other 32.
    EXPECT_EQ(events.back()["fetched"], 40 - fetched);
  }
}

// Chapter 6 hangs while the other transfer stores 7, 8, 9...: they are
// behind a gap when the run is stopped, out of the book, and counted as
// fetched all the same, so the rerun fetches exactly the rest.
TEST(DownloadFaultsTest, ChaptersStoredBehindAnUnfinishedOneCountAsFetched) {
  std::map<std::string, std::vector<Script>> faults;
  // The 2000 ms pause outlasts the 600 ms wait before the signal, so 6 is still open when the run
  // stops. This script is then used up, and the rerun gets chapter 6 without the pause.
  faults["/c/6.html"] = {Script().Pause(milliseconds(2000)).Send(Closing(ChapterPage(6)))};
  FaultySite site(40, faults, milliseconds(50));
  const std::string work = MakeTempFolder();
  const std::vector<std::string> args = TwoAtATime(work, site);
  const CliRun run = StopAfterChapterFive(args, work, SIGINT, milliseconds(600));
  EXPECT_EQ(run.exitCode, 130) << run.err;
  std::vector<nlohmann::json> events = Events(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["written"], 5);
  const int fetched = events.back()["fetched"];
  // Five chapters are in the book, so more than 6 means that at least two were stored behind the
  // gap.
  EXPECT_GT(fetched, 6);
  std::string expected;
  for (int n = 1; n <= 5; ++n) expected += ChapterText(n);
  EXPECT_EQ(ReadFile(work + "/out.txt"), expected);

  const CliRun rerun = RunCli(args, work);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
  events = Events(rerun.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["fetched"], 40 - fetched);
}

TEST(DownloadFaultsTest, APagePastALimitFailsItsChapterAtOnceAndTheOthersGoOn) {
  std::map<std::string, std::vector<Script>> faults;
  // Two scripts per path, one for the --json run and one for the plain run. A retry within the
  // first run would use up the second one.
  for (int i = 0; i < 2; ++i) {
    faults["/c/2.html"].push_back(Script::Bytes(GzipBombResponse(size_t{64} << 20)));
    faults["/c/3.html"].push_back(EndlessBody());
    faults["/c/4.html"].push_back(Trickle(100, milliseconds(100)));
    faults["/c/5.html"].push_back(EndlessHeaders());
  }
  FaultySite site(6, faults);
  const std::string work = MakeTempFolder();
  const std::vector<std::string> args = {"download", "--rules",
                                         WriteRules(work, site.server().Url("")), "-o", "out.txt",
                                         "-j", "4", "--max-page-size", "1", "--page-timeout", "1"};
  const std::vector<std::pair<int, std::string>> reasons = {
      {2, "page larger than 1 MB"},
      {3, "page larger than 1 MB"},
      {4, "page took longer than 1 s"},
      {5, "header block larger than 300 KB"}};  // libcurl's limit for one response

  std::vector<std::string> json = args;
  json.push_back("--json");
  const CliRun run = RunCli(json, work);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Chapter 6 is stored; the book waits for 2 to 5 before it takes it.
  EXPECT_EQ(ReadFile(work + "/out.txt"), ChapterText(1));
  const std::vector<nlohmann::json> events = Events(run.out);
  ASSERT_FALSE(events.empty());
  const nlohmann::json& done = events.back();
  EXPECT_EQ(done["event"], "done");
  EXPECT_EQ(done["written"], 1);
  // Chapters 1 and 6: 6 counts as fetched though it is not in the book.
  EXPECT_EQ(done["fetched"], 2);
  EXPECT_EQ(done["missing"], nlohmann::json::array({2, 3, 4, 5}));
  ASSERT_EQ(done["failed"].size(), reasons.size()) << done.dump();
  for (size_t i = 0; i < reasons.size(); ++i) {
    const std::string target = "/c/" + std::to_string(reasons[i].first) + ".html";
    SCOPED_TRACE(target);
    EXPECT_EQ(done["failed"][i]["number"], reasons[i].first);
    EXPECT_EQ(done["failed"][i]["reason"], reasons[i].second);
    // Has to come before the plain run below, which requests these pages again.
    EXPECT_EQ(RequestsFor(site.server(), target), 1u);  // not tried again
  }
  for (const auto& event : events) EXPECT_NE(event["event"], "retry") << event.dump();

  // Without --json the same failures are told as text on stderr, one line each with number,
  // address and reason.
  const CliRun plain = RunCli(args, work);
  EXPECT_EQ(plain.exitCode, 1) << plain.err;
  EXPECT_NE(plain.err.find("\n4 chapters failed:\n"), std::string::npos) << plain.err;
  for (const auto& [number, reason] : reasons) {
    const std::string line = "  " + std::to_string(number) + " " +
                             site.server().Url("/c/" + std::to_string(number) + ".html") + ": " +
                             reason + "\n";
    EXPECT_NE(plain.err.find(line), std::string::npos) << line << plain.err;
  }
}

}  // namespace
}  // namespace pagewick
