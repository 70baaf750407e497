// pagewick-cli's library commands against two private nginx servers: the
// options, the exit codes, what add, update, list, sites and remove print
// and the shape of their JSON. What the library does is tested with the
// engine (tests/library); here only the program around it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "library/library.h"
#include "library/update_lock.h"
#include "support/file_bytes.h"
#include "support/scoped_home.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

// Each line must be one complete JSON document, because parse throws on a blank or half-written
// line and so fails the test. No output gives an empty vector, which is why most callers check for
// that before they take front() or back().
std::vector<nlohmann::json> Events(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

// One novel as the tests publish it. `server` indexes roots_, servers_ and sites_ alike, and `dir`
// is both the folder under that root and the first part of the path in its addresses. A test makes
// the site grow by raising `listed` and serving the novel again.
struct Served {
  std::string name;  // UTF-8
  std::string dir;
  int server;
  NovelSite novel;
  // How many chapters, counted from the first, the list page shows. It starts two below what
  // `novel` holds, 10 of 12 for 甲, so a test can add up to two without making new ones.
  int listed;
};

// Gives each test a fresh home folder, two nginx servers and three novels, two on the first server
// and one on the second. A test usually adds the novels through the real program, changes what the
// servers hand out, runs the program again and compares its exit code, its two output streams, the
// requests that reached the servers and the books on disk. SetUp only publishes the novels; the
// library stays empty until a test adds to it.
class LibraryCommandsTest : public ::testing::Test {
 protected:
  // The order matters: the folder must exist before ScopedHome takes it, and server 0 must exist
  // before server 1, which is built with a pointer to it. The novels are served last, as Serve
  // needs the roots.
  void SetUp() override {
    home_ = MakeTempFolder();
    scopedHome_ = std::make_unique<ScopedHome>(home_);
    for (int i = 0; i < 2; ++i) {
      roots_[i] = MakeTempFolder();
      servers_[i] = std::make_unique<TlsNginx>(roots_[i], i == 0 ? nullptr : servers_[0].get());
      sites_[i] = servers_[i]->HttpsUrl("").substr(std::string("https://").size());
    }
    // 甲 and 乙 share server 0 and 丙 is alone on server 1, so a test can break or move one site and
    // see the other unharmed. The different second arguments of MakeNovelSite give the novels
    // different texts. Tests rely on this order and on the counts 10, 6 and 8.
    novels_ = {{"甲", "a1", 0, MakeNovelSite(12, 1), 10},
               {"乙", "a2", 0, MakeNovelSite(8, 2), 6},
               {"丙", "b1", 1, MakeNovelSite(10, 3), 8}};
    for (const Served& s : novels_) Serve(s);
  }

  // Writes the novel's files again from the struct, so an edit made by hand to a served list page
  // is lost if this runs after it. Given a changed copy, it publishes that variant while novels_
  // keeps the original for later comparison.
  void Serve(const Served& s) { ServeSiteNovel(roots_[s.server], s.dir, s.novel, s.listed); }

  // Every call writes into a new temporary folder, so a test may append sections to its file
  // without touching another novel's rules. The name goes in as GBK, and text appended later has
  // to be GBK too. Another titleStart gives rules that do not fit the pages.
  std::string SetupIni(const Served& s, const std::string& titleStart = "<h2>") {
    SiteRules rules = SiteNovelRules(servers_[s.server]->HttpsUrl(""), s.dir, Utf8ToGbk(s.name));
    rules.titleStart = titleStart;
    return WriteSetupIni(MakeTempFolder(), rules);
  }

  // `args` is a copy, so the caller's list stays without the added option. The CA file of server 0
  // is used for both servers. Tests pass false for commands that need no certificate, or to see
  // what happens without one.
  CliRun Run(std::vector<std::string> args, bool cacert = true) {
    if (cacert) {
      args.push_back("--cacert");
      args.push_back(servers_[0]->caFile());
    }
    return RunCli(args, home_);
  }

  // Adds in the order of novels_, which is the order the list, the summaries and the indexes in
  // the tests expect. The zero delay keeps the tests quick. It returns void because ASSERT_EQ can
  // only be used in such a function.
  void AddAll() {
    for (const Served& s : novels_) {
      const CliRun add = Run({"add", "--rules", SetupIni(s), "-j", "2", "--delay", "0"});
      ASSERT_EQ(add.exitCode, 0) << add.err;
    }
  }

  // Members are destroyed in reverse order: server 1 goes before server 0, whose pointer it was
  // given, and the scoped home goes last, after both servers have stopped.
  std::unique_ptr<ScopedHome> scopedHome_;
  std::string home_;
  std::string roots_[2], sites_[2];
  std::unique_ptr<TlsNginx> servers_[2];
  std::vector<Served> novels_;
};

// The refused add comes first, while the library is empty, so that the empty list after it proves
// nothing was stored. The accepted adds that follow also set up the name clash used by the table
// at the end.
TEST_F(LibraryCommandsTest, AddShowsTheCheckAndAddsOnlyWhenItPasses) {
  // With "<h9>" as the title marker the check still prints its sample but fails. A failed check
  // exits with 1, while the wrong arguments in the table below exit with 2.
  const CliRun refused = Run({"add", "--rules", SetupIni(novels_[0], "<h9>")});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.out.find("Sample chapter 1: "), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("\nFAILED: "), std::string::npos) << refused.out;
  EXPECT_EQ(refused.err,
            "pagewick-cli: the rules did not pass the check; the novel was not added\n");
  EXPECT_EQ(Run({"list", "--json"}, false).out, "[]\n");

  // The first novel of a site brings the site's pace with it: -j 3 and --delay 250 come back in
  // the note here and as parallel and interval_ms in the JSON further down.
  const CliRun added = Run({"add", "--rules", SetupIni(novels_[0]), "--format", "epub", "-j", "3",
                            "--delay", "250"});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_NE(added.out.find("\nOK\n"), std::string::npos) << added.out;
  // Without -o the book goes to Downloads/Pagewick under the home folder, named after the novel
  // with the format as its ending.
  EXPECT_NE(added.out.find("Added 甲 (site " + sites_[0] + "), book " + home_ +
                           "/Downloads/Pagewick/甲.epub (epub)"),
            std::string::npos)
      << added.out;
  EXPECT_NE(added.out.find("note: new site " + sites_[0] +
                           ": 3 at once, 250 ms between two starts; its rules are in /"),
            std::string::npos)
      << added.out;
  // The list address and the name on the command line win over the file's.
  const CliRun other = Run({"add", "--rules", SetupIni(novels_[0]), "--name", "乙",
                            servers_[0]->HttpsUrl("/a2/index.html"), "-o", "yi.txt"});
  // The rules file is 甲's, for /a1/, yet the novel added is 乙 from /a2/. The relative path yi.txt
  // ends up in home_.
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_NE(other.out.find("Added 乙 (site " + sites_[0] + "), book " + home_ + "/yi.txt (txt)"),
            std::string::npos)
      << other.out;
  const nlohmann::json sites = nlohmann::json::parse(Run({"sites", "--json"}, false).out);
  // Both novels sit under one site entry, and its pace is still the one the first add gave, as the
  // second add named none.
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites[0]["site"], sites_[0]);
  EXPECT_EQ(sites[0]["parallel"], 3);
  EXPECT_EQ(sites[0]["interval_ms"], 250);
  EXPECT_EQ(sites[0]["novels"], nlohmann::json({"甲", "乙"}));
  EXPECT_EQ(sites[0]["file"], home_ + "/config/pagewick/sites/" + sites_[0] + ".ini");

  // Each row breaks one thing, so the message can only come from that. The rows mostly use 丙's
  // rules, which fit their pages, and the first row clashes because 甲 was added above. The
  // messages are matched in part, the exit codes exactly.
  struct {
    std::vector<std::string> args;
    int exitCode;
    std::string errPart;
  } refusals[] = {
      {{"add", "--rules", SetupIni(novels_[2]), "--name", "甲"}, 2, "holds a novel named 甲"},
      {{"add", "--rules", home_ + "/missing.ini"}, 2, "does not exist"},
      {{"add", "--rules", SetupIni(novels_[2]), "--convert", "s2x"}, 2, "--convert"},
      {{"add", "--rules", SetupIni(novels_[2]), "-o", home_ + "/none/x.txt"}, 2,
       "the folder of " + home_ + "/none/x.txt does not exist"},
      {{"add", "--rules", SetupIni(novels_[2]), "not an address"}, 2, "names no site"},
  };
  for (const auto& c : refusals) {
    const CliRun run = Run(c.args);
    // Run worked on a copy, so back() is the last argument of the row and not the CA path, and it
    // names the failing row.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back();
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
}

// Three updates in a row: one that fetches everything, one after two of the novels have grown, and
// one for a single novel with nothing new. The list is read last and must agree with all three.
TEST_F(LibraryCommandsTest, UpdateSummarisesTheNewChaptersAndListTellsTheTruth) {
  AddAll();
  const CliRun first = Run({"update", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::vector<nlohmann::json> events = Events(first.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["event"], "plan");
  size_t chapters = 0;
  for (const nlohmann::json& event : events) {
    if (event["event"] == "chapter" || event["event"] == "start") {
      EXPECT_TRUE(event.contains("novel") && event.contains("site")) << event.dump();
    }
    // Adds 1 when the comparison is true and 0 otherwise. The total must be 10 + 6 + 8 = 24, one
    // event for each listed chapter.
    chapters += event["event"] == "chapter";
  }
  EXPECT_EQ(chapters, 10u + 6 + 8);
  const nlohmann::json& done = events.back();
  EXPECT_EQ(done["event"], "done");
  EXPECT_EQ(done["summary"], "3 of 3 novels have new chapters: 甲 +10, 乙 +6, 丙 +8");
  EXPECT_EQ(done["exit_code"], 0);

  // 甲 goes from 10 to 12 and 丙 from 8 to 9, while 乙 stays at 6. The summary then counts 2 of 3 and
  // leaves 乙 out of its names.
  novels_[0].listed += 2;
  novels_[2].listed += 1;
  Serve(novels_[0]);
  Serve(novels_[2]);
  const CliRun second = Run({"update"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // The leading newline makes sure the summary starts a line of its own among the progress lines.
  EXPECT_NE(second.err.find("\n2 of 3 novels have new chapters: 甲 +2, 丙 +1\n"), std::string::npos)
      << second.err;
  EXPECT_NE(second.err.find("甲: 12 chapters listed on "), std::string::npos) << second.err;
  // Naming a novel narrows the total as well, hence "of 1". With --quiet the summary is all that
  // is printed, so the whole of stderr can be compared.
  const CliRun quiet = Run({"update", "乙", "--quiet"});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "0 of 1 novels have new chapters\n");

  const nlohmann::json list = nlohmann::json::parse(Run({"list", "--json"}, false).out);
  ASSERT_EQ(list.size(), 3u);
  // regex_match must cover the whole string, so the time needs full seconds and a numeric offset
  // such as +08:00; one ending in "Z" would not match.
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  for (size_t i = 0; i < novels_.size(); ++i) {
    const nlohmann::json& row = list[i];
    EXPECT_EQ(row["name"], novels_[i].name);
    EXPECT_EQ(row["site"], sites_[novels_[i].server]);
    EXPECT_EQ(row["list"], servers_[novels_[i].server]->HttpsUrl("/" + novels_[i].dir + "/index.html"));
    // 12, 6 and 9 after the growth above. The loop depends on the list coming out in the order the
    // novels were added.
    EXPECT_EQ(row["chapters"], novels_[i].listed);
    EXPECT_EQ(row["failed"], 0);
    EXPECT_EQ(row["placeholders"], 0);
    EXPECT_TRUE(std::regex_match(row["updated"].get<std::string>(), iso)) << row["updated"];
    EXPECT_EQ(row["output"], home_ + "/Downloads/Pagewick/" + novels_[i].name + ".txt");
    EXPECT_EQ(row["format"], "txt");
    // The book must equal, byte for byte, the first `listed` chapters, so chapters added by a
    // later update have to join the earlier ones without a gap or a repeat.
    EXPECT_EQ(ReadFileBytes(row["output"]), NovelBeginning(novels_[i].novel, novels_[i].listed));
  }
  // "new" belongs to the last update that took the novel. The quiet run named only 乙, so 甲 keeps
  // its 2 and 丙 its 1 from the run before.
  EXPECT_EQ(list[0]["new"], 2);
  EXPECT_EQ(list[1]["new"], 0);
  EXPECT_EQ(list[2]["new"], 1);
  const CliRun table = Run({"list"}, false);
  // rfind with position 0 can match only at the start, so this tests that the table begins with
  // the heading.
  EXPECT_EQ(table.out.rfind("NAME  SITE", 0), 0u) << table.out;
  // 甲 is two columns wide on a terminal, so it needs four spaces to fill the six columns of "NAME"
  // and its two spaces. Padding counted in bytes or characters would give another number of spaces
  // and fail here.
  EXPECT_NE(table.out.find("\n甲    " + sites_[0] + "  12/12 "), std::string::npos) << table.out;
}

// A novel whose list page says it is finished shows so in list; once its
// quiet updates reach seven, update leaves it out and says how to take it.
TEST_F(LibraryCommandsTest, AFinishedNovelIsShownAndLeftOutUntilAsked) {
  const std::string rules = SetupIni(novels_[0]);
  // The added section gives the markers around the status on the list page. The file's bytes are
  // GBK already, so the new part is converted before it is joined on.
  WriteFileBytes(rules, ReadFileBytes(rules) +
                            Utf8ToGbk("[书籍]\r\n状态开始=<span>状态：\r\n状态结束=</span>\r\n"));
  const std::string list = roots_[0] + "/a1/index.html";
  std::string page = ReadFileBytes(list);
  // This edits the page that SetUp wrote. Calling Serve for 甲 later in this test would write the
  // page anew and lose the status.
  page.insert(page.find("<div class=\"booklist\">"), Utf8ToGbk("<span>状态：已完结</span>"));
  WriteFileBytes(list, page);
  const CliRun check = Run({"check", "--rules", rules});
  EXPECT_NE(check.out.find("\nStatus: 已完结 (finished)\n"), std::string::npos) << check.out;
  ASSERT_EQ(Run({"add", "--rules", rules, "-j", "2", "--delay", "0"}).exitCode, 0);
  ASSERT_EQ(Run({"add", "--rules", SetupIni(novels_[2]), "-j", "2", "--delay", "0"}).exitCode, 0);
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  nlohmann::json shown = nlohmann::json::parse(Run({"list", "--json"}, false).out);
  EXPECT_EQ(shown[0]["finished"], true);
  // The first update found chapters, so the count of quiet updates stands at 0 although the novel
  // is already finished.
  EXPECT_EQ(shown[0]["quiet_updates"], 0);
  EXPECT_EQ(shown[1]["finished"], false);
  {
    // Setting the count directly saves running seven updates. DefaultLibraryPlace leads to the
    // same library as the program's because of the scoped home. The block ends the Library object
    // before the next command opens the library.
    Library library(DefaultLibraryPlace());
    Novel jia = library.Find("甲").value();
    jia.quietUpdates = 7;
    library.Record(jia);
  }
  // The paths asked of server `i` since the last call.
  size_t seen[2] = {servers_[0]->Requests().size(), servers_[1]->Requests().size()};
  // Each call returns what is new and moves the mark in `seen` forward, so a call whose result is
  // dropped, as further down, just forgets the requests made so far.
  const auto requests = [&](int i) {
    std::vector<std::string> uris;
    const std::vector<TlsNginx::Request> all = servers_[i]->Requests();
    for (size_t k = seen[i]; k < all.size(); ++k) uris.push_back(all[k].uri);
    seen[i] = all.size();
    return uris;
  };
  const CliRun quiet = Run({"update", "--quiet"});
  EXPECT_EQ(quiet.exitCode, 0);
  // The total is 1 because the skipped novel is not counted. Its site gets no request at all, not
  // even for the list page, as the next checks show.
  EXPECT_EQ(quiet.err,
            "0 of 1 novels have new chapters\n"
            "skipped 1 finished novel that the last 7 updates found nothing new in (甲); "
            "`pagewick-cli update --all`, or naming it, updates it too\n");
  EXPECT_EQ(requests(0), std::vector<std::string>());
  EXPECT_EQ(requests(1), (std::vector<std::string>{"/b1/index.html"}));
  const std::vector<nlohmann::json> events = Events(Run({"update", "--json"}).out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["skipped_finished"], nlohmann::json::array({"甲"}));
  // The JSON update just above asked server 1 for its list, so both marks are moved on before the
  // next run is measured.
  requests(0);
  requests(1);
  const CliRun all = Run({"update", "--all", "--quiet"});
  EXPECT_EQ(all.err, "0 of 2 novels have new chapters\n");
  EXPECT_EQ(requests(0), (std::vector<std::string>{"/a1/index.html"}));
  EXPECT_EQ(requests(1), (std::vector<std::string>{"/b1/index.html"}));
  shown = nlohmann::json::parse(Run({"list", "--json"}, false).out);
  // 7 + 1 = 8: only the --all run asked for 甲. The two updates that skipped it did not raise the
  // count.
  EXPECT_EQ(shown[0]["quiet_updates"], 8);
  const CliRun table = Run({"list"}, false);
  EXPECT_NE(table.out.find("  +0   finished  "), std::string::npos) << table.out;
  // An update that leaves out every novel says only that.
  {
    Library library(DefaultLibraryPlace());
    Novel bing = library.Find("丙").value();
    // 丙's page shows no status, so the finished mark has to be set by hand beside the count. With
    // 甲 at 8 and 丙 at 7, both are now left out.
    bing.finished = true;
    bing.quietUpdates = 7;
    library.Record(bing);
  }
  requests(0);
  requests(1);
  const CliRun none = Run({"update", "--quiet"});
  EXPECT_EQ(none.exitCode, 0);
  // No "0 of 0" line comes before it, and the wording turns to the plural, "novels" and "them".
  EXPECT_EQ(none.err,
            "skipped 2 finished novels that the last 7 updates found nothing new in (甲, 丙); "
            "`pagewick-cli update --all`, or naming them, updates them too\n");
  EXPECT_EQ(requests(0), std::vector<std::string>());
  EXPECT_EQ(requests(1), std::vector<std::string>());
}

// refetch and update --recheck fetch exactly the chapters asked for and
// name by title each one the site changed, and none other.
TEST_F(LibraryCommandsTest, RefetchAndRecheckNameWhatTheSiteChanged) {
  AddAll();
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  const std::string book = home_ + "/Downloads/Pagewick/甲.txt";
  NovelSite corrected = novels_[0].novel;
  // Index 8 is chapter 9, whose page is 9.html. The replacement comes from a novel made with
  // another second argument, so the page fits the same rules but holds another text.
  corrected.chapters[8] = MakeNovelSite(12, 7).chapters[8];
  WriteFileBytes(roots_[0] + "/a1/9.html", corrected.chapters[8].page);
  // Leaves out list pages and sorts what remains, since chapters fetched side by side may arrive
  // in any order. The sort is by text, which puts /a1/10.html before /a1/9.html in the expected
  // lists.
  auto chapterRequests = [&](size_t since) {
    std::vector<std::string> uris;
    const std::vector<TlsNginx::Request> requests = servers_[0]->Requests();
    for (size_t i = since; i < requests.size(); ++i) {
      if (requests[i].uri.find("index") == std::string::npos) uris.push_back(requests[i].uri);
    }
    std::sort(uris.begin(), uris.end());
    return uris;
  };

  size_t before = servers_[0]->Requests().size();
  // 甲 lists 10 chapters, so --recheck 2 takes the last two, 9 and 10. Both are fetched, but only 9
  // is named, as 10 is unchanged.
  const CliRun recheck = Run({"update", "--recheck", "2", "甲", "--quiet"});
  EXPECT_EQ(recheck.exitCode, 0) << recheck.err;
  EXPECT_EQ(recheck.err,
            "0 of 1 novels have new chapters\n甲: the site changed chapter 9 第9章 山路漫漫\n");
  EXPECT_EQ(chapterRequests(before), (std::vector<std::string>{"/a1/10.html", "/a1/9.html"}));
  EXPECT_EQ(ReadFileBytes(book), NovelBeginning(corrected, 10));

  before = servers_[0]->Requests().size();
  const CliRun refetch = Run({"refetch", "甲", "2-3", "--json"});
  EXPECT_EQ(refetch.exitCode, 0) << refetch.err;
  const std::vector<nlohmann::json> events = Events(refetch.out);
  ASSERT_GE(events.size(), 3u);
  // novel_done is third from the end, with two closing events after it. Chapters 2 and 3 were
  // fetched again and came back the same, hence the empty "changed".
  const nlohmann::json& done = events[events.size() - 3];
  EXPECT_EQ(done["event"], "novel_done");
  EXPECT_EQ(done["changed"], nlohmann::json::array());
  EXPECT_EQ(chapterRequests(before), (std::vector<std::string>{"/a1/2.html", "/a1/3.html"}));
  before = servers_[0]->Requests().size();
  EXPECT_EQ(Run({"refetch", "甲", "5", "--quiet"}).exitCode, 0);
  EXPECT_EQ(chapterRequests(before), (std::vector<std::string>{"/a1/5.html"}));

  // Putting the first page back is a change again when seen from the stored text, so the full
  // refetch names chapter 9 once more and the book returns to its first state.
  WriteFileBytes(roots_[0] + "/a1/9.html", novels_[0].novel.chapters[8].page);
  before = servers_[0]->Requests().size();
  const CliRun all = Run({"refetch", "甲", "--quiet"});
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.err, "0 of 1 novels have new chapters\n甲: the site changed chapter 9 第9章 山路漫漫\n");
  EXPECT_EQ(chapterRequests(before).size(), 10u);
  EXPECT_EQ(ReadFileBytes(book), NovelBeginning(novels_[0].novel, 10));

  // A range that runs backwards, place 0 when places start at 1, a range with three ends and an
  // unknown novel. Each is compared with the whole message, so nothing else may be printed.
  struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"refetch", "甲", "3-1"}, "pagewick-cli: refetch takes a place N or a range A-B, A- or -B "
                                 "(places counted from 1), not 3-1\n"},
      {{"refetch", "甲", "0"}, "pagewick-cli: refetch takes a place N or a range A-B, A- or -B "
                               "(places counted from 1), not 0\n"},
      {{"refetch", "甲", "2-3-4"}, "pagewick-cli: refetch takes a place N or a range A-B, A- or "
                                   "-B (places counted from 1), not 2-3-4\n"},
      {{"refetch", "丁"}, "pagewick-cli: the library holds no novel named 丁\n"},
  };
  for (const auto& c : refused) {
    const CliRun run = Run(c.args, false);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.err);
  }
}

// move and sites move keep every stored chapter: the next update asks the
// new host for the lists and the new chapters only; sites hides a site
// left without novels unless --all.
TEST_F(LibraryCommandsTest, MoveAndSitesMoveKeepEveryStoredChapter) {
  AddAll();
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  // A reference, so the raised count of 9 is also seen by the loops over novels_ further down.
  Served& bing = novels_[2];
  bing.listed += 1;
  // Called directly and not through Serve, because bing.server still says 1 and the ninth chapter
  // must appear on server 0 only.
  ServeSiteNovel(roots_[0], bing.dir, bing.novel, bing.listed);
  const std::string list = servers_[0]->HttpsUrl("/b1/index.html");
  const CliRun move = Run({"move", "丙", list}, false);
  ASSERT_EQ(move.exitCode, 0) << move.err;
  EXPECT_EQ(move.out, "Moved 丙 to " + list + " (site " + sites_[0] +
                          ", with its own rules)\nEvery stored chapter stays; the next update "
                          "fetches only new chapters.\n");
  EXPECT_EQ(Run({"sites"}, false).out.find(sites_[1]), std::string::npos);
  EXPECT_NE(Run({"sites", "--all"}, false).out.find(sites_[1] + ": "), std::string::npos);
  size_t before = servers_[0]->Requests().size();
  const CliRun update = Run({"update", "丙", "--quiet"});
  EXPECT_EQ(update.err, "1 of 1 novels have new chapters: 丙 +1\n");
  // One request for the list and one for the ninth chapter. A third would mean that a stored
  // chapter was fetched again from the new host.
  EXPECT_EQ(servers_[0]->Requests().size() - before, 2u);

  // The whole site moves to the host of server 1, which keeps its rules.
  for (const Served& s : novels_) ServeSiteNovel(roots_[1], s.dir, s.novel, s.listed);
  const CliRun sites = Run({"sites", "move", sites_[0], sites_[1]}, false);
  ASSERT_EQ(sites.exitCode, 0) << sites.err;
  EXPECT_EQ(sites.out, "Moved site " + sites_[0] + " to " + sites_[1] +
                           " with 甲, 乙, 丙; they take the rules the new site had\nEvery stored "
                           "chapter stays; the next update fetches only new chapters.\n");
  before = servers_[0]->Requests().size();
  const size_t beforeB = servers_[1]->Requests().size();
  const CliRun after = Run({"update", "--quiet"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(after.err, "0 of 3 novels have new chapters\n");
  // After the site has moved, the old host must not be asked for anything, and the new one gets
  // exactly three requests, a list page for each novel.
  EXPECT_EQ(servers_[0]->Requests().size(), before);
  EXPECT_EQ(servers_[1]->Requests().size() - beforeB, 3u);
  for (const Served& s : novels_) {
    EXPECT_EQ(ReadFileBytes(home_ + "/Downloads/Pagewick/" + s.name + ".txt"),
              NovelBeginning(s.novel, s.listed));
  }

  // An unknown novel or site is refused with exit code 2 and a message that repeats the name as it
  // was given.
  struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"move", "丁", list}, "pagewick-cli: the library holds no novel named 丁\n"},
      {{"sites", "move", "nowhere.example", "x.example"},
       "pagewick-cli: the library knows no site nowhere.example\n"},
  };
  for (const auto& c : refused) {
    const CliRun run = Run(c.args, false);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.err);
  }

  // A list address that answers with a permanent redirect to another port
  // is followed, and the summary names the commands that record the move.
  const std::string http = servers_[1]->HttpUrl("/a1/index.html");
  const std::string https = servers_[1]->HttpsUrl("/a1/index.html");
  ASSERT_EQ(Run({"move", "甲", http}, false).exitCode, 0);
  const std::string httpSite = http.substr(7, http.find('/', 7) - 7);
  const CliRun redirected = Run({"update", "甲", "--quiet"});
  EXPECT_EQ(redirected.exitCode, 0) << redirected.err;
  // The update still succeeds and finds nothing new, so the move is advice and not a failure. The
  // two commands in it differ in reach: one takes the new address of this novel, the other the two
  // site names.
  EXPECT_EQ(redirected.err, "0 of 1 novels have new chapters\n甲: the site moved: its list page "
                            "answers with a permanent redirect to " + https +
                            "; `pagewick-cli move 甲 " + https + "` records it for this novel, "
                            "`pagewick-cli sites move " + httpSite + " " + sites_[1] +
                            "` for every novel of the site\n");
}

// schedule writes and removes the user timer and service of update
// --notify, telling how to enable them when no user manager runs;
// --notify without a session bus says nothing and changes no exit code.
TEST_F(LibraryCommandsTest, ScheduleWritesTheTimerAndNotifyIsSilentWithoutABus) {
  // An empty runtime folder holds no socket of a user manager, so the program finds none even when
  // the tests run inside a real desktop session.
  const std::string runtime = MakeTempFolder();
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string at once, since the pointer from getenv may not survive the setenv that
  // follows. The optional keeps a variable that was not set apart from one that was set to
  // nothing.
  const std::optional<std::string> runtimeBefore =
      savedRuntime ? std::optional<std::string>(savedRuntime) : std::nullopt;
  const char* savedBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> busBefore =
      savedBus ? std::optional<std::string>(savedBus) : std::nullopt;
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string units = home_ + "/config/systemd/user/";
  struct {
    const char* every;
    const char* calendar;  // "" when the files are gone
  } cases[] = {{"daily", "OnCalendar=daily\n"}, {"hourly", "OnCalendar=hourly\n"}, {"off", ""}};
  // The order of the cases matters: "off" comes last because it has to remove the files the two
  // before it wrote.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.every);
    const CliRun run = Run({"schedule", c.every}, false);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (c.calendar[0] == '\0') {
      EXPECT_EQ(run.out, "No scheduled update any more: " + units + "pagewick-update.timer and " +
                             units + "pagewick-update.service are gone.\n");
      EXPECT_FALSE(std::ifstream(units + "pagewick-update.timer").good());
      continue;
    }
    EXPECT_EQ(run.out, "Wrote " + units + "pagewick-update.timer and " + units +
                           "pagewick-update.service: pagewick-cli update --quiet --notify runs " +
                           c.every + ".\nNo systemd user manager answered; in your desktop "
                           "session, run\n  systemctl --user daemon-reload && systemctl --user "
                           "enable --now pagewick-update.timer\n");
    EXPECT_NE(ReadFileBytes(units + "pagewick-update.timer").find(c.calendar), std::string::npos);
    // The service must start the very program under test by its full path, and the newline at the
    // end of the pattern rules out further options.
    EXPECT_NE(ReadFileBytes(units + "pagewick-update.service")
                  .find("ExecStart=" + std::string(PAGEWICK_CLI_PATH) + " update --quiet --notify\n"),
              std::string::npos);
    // systemd itself checks that the two units parse and fit together. The cd lets them be named
    // by relative paths, and the check passes only if the command exits with 0.
    const std::string verify = "cd " + units + " && XDG_CONFIG_HOME=" + home_ +
                               "/config systemd-analyze verify --user ./pagewick-update.timer "
                               "./pagewick-update.service 2>&1";
    EXPECT_EQ(::system(verify.c_str()), 0) << verify;
  }
  EXPECT_EQ(Run({"schedule", "weekly"}, false).exitCode, 2);

  AddAll();
  // With no bus to reach, the output has to be the same as without --notify: the summary on
  // stderr, nothing on stdout, exit code 0.
  const CliRun notified = Run({"update", "--quiet", "--notify"});
  EXPECT_EQ(notified.exitCode, 0);
  EXPECT_EQ(notified.err, "3 of 3 novels have new chapters: 甲 +10, 乙 +6, 丙 +8\n");
  EXPECT_EQ(notified.out, "");
  // The environment belongs to the whole test process, so later tests would otherwise inherit
  // these values. If there was no bus address before, it is already unset and nothing is left to
  // do.
  if (runtimeBefore) ::setenv("XDG_RUNTIME_DIR", runtimeBefore->c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  if (busBefore) ::setenv("DBUS_SESSION_BUS_ADDRESS", busBefore->c_str(), 1);
}

// update --notify hands its notice to the session bus: the notice module
// that the program loads for it is found beside it. No service answers on
// the test's private bus, so a monitor of the bus reads what came.
TEST_F(LibraryCommandsTest, NotifyPutsTheNoticeOnTheSessionBus) {
  // `exec` puts the daemon in the shell's place and --nofork keeps it there, so pclose waits for
  // the daemon itself. It prints two lines, first its address and then its process id, which are
  // read in that order.
  FILE* daemon = ::popen(
      "exec dbus-daemon --session --nofork --print-address=1 --print-pid=1 2>/dev/null", "r");
  ASSERT_NE(daemon, nullptr);
  char line[512] = {}, pid[32] = {};
  // If the daemon is not installed, the pipe ends without a line. The test is then skipped and not
  // failed, and the pipe is closed by hand because the guard below does not exist yet.
  if (std::fgets(line, sizeof line, daemon) == nullptr ||
      std::fgets(pid, sizeof pid, daemon) == nullptr) {
    ::pclose(daemon);
    GTEST_SKIP() << "no dbus-daemon";
  }
  std::string address = line;
  while (!address.empty() && address.back() == '\n') address.pop_back();
  // Ends the daemon however the test leaves, also when an ASSERT returns early. The signal must
  // come before pclose, which waits for the process to end and would otherwise block.
  struct Stop {
    FILE* daemon;
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGTERM);
      ::pclose(daemon);
    }
  } stop{daemon, static_cast<pid_t>(std::atoi(pid))};
  const std::string seen = home_ + "/monitor.txt";
  // The "&" at the end puts the monitor in the background. The shell line built from this then
  // stores $!, the monitor's process id, in a file so it can be stopped later.
  const std::string monitor = "dbus-monitor --address '" + address + "' > '" + seen + "' 2>&1 &";
  ASSERT_EQ(::system(("(" + monitor + " echo $! > '" + seen + ".pid')").c_str()), 0);
  // The monitor tells its own name first, once it listens.
  for (int i = 0; i < 500 && ReadFileBytes(seen).find("NameAcquired") == std::string::npos; ++i) {
    ::usleep(10000);
  }
  const char* savedBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> busBefore =
      savedBus ? std::optional<std::string>(savedBus) : std::nullopt;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  AddAll();
  const CliRun notified = Run({"update", "--quiet", "--notify"});
  // Put back before any check, so a failing one cannot leave the private bus address to later
  // tests.
  if (busBefore) ::setenv("DBUS_SESSION_BUS_ADDRESS", busBefore->c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(notified.exitCode, 0);
  EXPECT_EQ(notified.err, "3 of 3 novels have new chapters: 甲 +10, 乙 +6, 丙 +8\n");
  const std::string notice = "member=Notify";
  // The monitor writes in its own time, so this waits up to 500 times 10 ms, about 5 seconds, and
  // stops as soon as the call shows up.
  for (int i = 0; i < 500 && ReadFileBytes(seen).find(notice) == std::string::npos; ++i) {
    ::usleep(10000);
  }
  ::system(("kill $(cat '" + seen + ".pid')").c_str());
  const std::string said = ReadFileBytes(seen);
  // The searches below start at the Notify call, so the same words earlier in the log do not
  // count.
  const size_t call = said.find(notice);
  ASSERT_NE(call, std::string::npos) << said;
  EXPECT_NE(said.find("string \"Pagewick\"", call), std::string::npos) << said;
  EXPECT_NE(said.find("string \"甲 +10, 乙 +6, 丙 +8\"", call), std::string::npos) << said;
}

// One site works and the other is down in the same update: the new chapters of the first must
// still be fetched and counted, while the exit code tells of the second.
TEST_F(LibraryCommandsTest, AFailedSiteIsNamedWithWhyAndExits1) {
  AddAll();
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  novels_[1].listed += 2;
  Serve(novels_[1]);
  // Destroying the object stops the server of 丙, while 甲 and 乙 stay reachable on server 0. Zero
  // retries below keep the failure quick.
  servers_[1].reset();
  const CliRun run = Run({"update", "--quiet", "--retries", "0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("1 of 3 novels have new chapters: 乙 +2\nsite " + sites_[1] +
                         " failed (丙): the list page "),
            std::string::npos)
      << run.err;
  const nlohmann::json list = nlohmann::json::parse(Run({"list", "--json"}, false).out);
  // The reason is also stored with the novel, so a later list shows it without asking the site
  // again.
  EXPECT_NE(list[2]["error"].get<std::string>().find("could not be fetched"), std::string::npos);
}

// Without the CA that signed the sites, update names --cacert for each
// site, in lines and in JSON, and advises no option it does not take.
TEST_F(LibraryCommandsTest, ARefusedCertificateNamesCacertAndNoOptionUpdateRefuses) {
  // The novels are added with the CA file and only the updates run without it, so the certificate
  // is the one thing that can fail.
  AddAll();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"update", "--retries", "0"},
        std::vector<std::string>{"update", "--json", "--retries", "0"}}) {
    const CliRun run = Run(args, false);
    EXPECT_EQ(run.exitCode, 1);
    // Both streams are joined because the JSON goes to stdout and the plain lines to stderr; one
    // set of checks then serves both forms.
    const std::string said = run.out + run.err;
    const bool json = args[1] == "--json";
    for (const std::string& site : sites_) {
      EXPECT_NE(said.find(json ? "\"site\":\"" + site + "\"" : "site " + site + " failed"),
                std::string::npos)
          << said;
    }
    EXPECT_NE(said.find("give its PEM file with --cacert FILE"), std::string::npos) << said;
    if (json) {
      for (const nlohmann::json& event : Events(run.out)) {
        if (event["event"] == "site_done") {
          EXPECT_EQ(event["kind"], "list") << event.dump();
        }
      }
    }
    for (const char* refused : {"--fresh", "--refresh", "--keep-pages", "--chapters"}) {
      EXPECT_EQ(said.find(refused), std::string::npos) << refused << "\n" << said;
    }
  }
}

// A site that redesigned its chapter pages between two updates: its new
// chapters fail naming the marker, the site is named as changed on the
// summary and in a JSON event, the books keep what they had, exit 1; once
// the pages fit again the next update fetches just those chapters.
TEST_F(LibraryCommandsTest, ASiteWhosePagesNoLongerFitIsNamedAsChanged) {
  AddAll();
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  const std::string book = home_ + "/Downloads/Pagewick/甲.txt";
  const std::string before = ReadFileBytes(book);
  // A copy, so novels_[0] keeps the old pages and the count of 10 for the repair at the end of the
  // test.
  Served redesigned = novels_[0];
  redesigned.listed += 2;
  // All bodies in the copy lose the start marker, those of stored chapters too. Only chapters 11
  // and 12 are fetched, so just two failures are expected and the book stays as it was.
  RedesignBodies(&redesigned.novel, DefaultSiteRules().bodyStart);
  Serve(redesigned);
  const CliRun json = Run({"update", "--json"});
  EXPECT_EQ(json.exitCode, 1) << json.err;
  bool named = false;
  size_t failures = 0;
  for (const nlohmann::json& event : Events(json.out)) {
    if (event["event"] == "failure") {
      ++failures;
      EXPECT_EQ(event["reason"],
                "the body start marker (正文开始) is not on its page; nothing was stored");
      EXPECT_EQ(event["kind"], "body-start-missing");
    }
    if (event["event"] != "site_changed") continue;
    named = true;
    EXPECT_EQ(event["site"], sites_[0]);
    EXPECT_EQ(event["novels"], nlohmann::json::array({"甲"}));
  }
  EXPECT_TRUE(named) << json.out;
  EXPECT_EQ(failures, 2u);
  EXPECT_EQ(ReadFileBytes(book), before);
  const CliRun quiet = Run({"update", "--quiet"});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_NE(quiet.err.find("\nsite " + sites_[0] +
                           " changed: its pages no longer fit the rules (甲): check them with "
                           "pagewick-cli check --site " + sites_[0] +
                           ", or find new ones with pagewick-cli suggest --site " + sites_[0]),
            std::string::npos)
      << quiet.err;

  // The untouched original is served with 12 chapters. Exactly two chapter events show that the
  // failed ones were not taken as stored and that the ten before them were not fetched again.
  novels_[0].listed += 2;
  Serve(novels_[0]);
  const CliRun mended = Run({"update", "--json"});
  EXPECT_EQ(mended.exitCode, 0) << mended.err;
  size_t chapters = 0;
  for (const nlohmann::json& event : Events(mended.out)) chapters += event["event"] == "chapter";
  EXPECT_EQ(chapters, 2u);
  EXPECT_EQ(ReadFileBytes(book), NovelBeginning(novels_[0].novel, novels_[0].listed));
}

// A chapter the site gives as a placeholder is named by its place and title
// in the summary and in an event of its own, and is not counted as new.
TEST_F(LibraryCommandsTest, APlaceholderIsNamedAndNotCountedAsNew) {
  const std::string rules = SetupIni(novels_[0]);
  // Adds the text that marks a chapter as a placeholder to the rules; the same words are put into
  // chapter 11's page below.
  WriteFileBytes(rules, ReadFileBytes(rules) + Utf8ToGbk("[净化]\r\n占位文字=正在手打中\r\n"));
  ASSERT_EQ(Run({"add", "--rules", rules, "-j", "2", "--delay", "0"}).exitCode, 0);
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  Served grown = novels_[0];
  grown.listed += 1;
  // Index 10 is the 11th chapter, the one newly listed. The reference changes the copy in `grown`,
  // so Serve has to come after the edit.
  std::string& page = grown.novel.chapters[10].page;
  const std::string body = "<div class=\"cont\">";
  // Inserted directly behind the opening tag, at the start of the chapter's body. The search gives
  // where the tag begins, so its length is added.
  page.insert(page.find(body) + body.size(), Utf8ToGbk("正在手打中"));
  Serve(grown);
  const CliRun json = Run({"update", "--json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  bool named = false;
  for (const nlohmann::json& event : Events(json.out)) {
    if (event["event"] == "placeholder") {
      named = true;
      EXPECT_EQ(event["novel"], "甲");
      EXPECT_EQ(event["number"], 11);
    }
    if (event["event"] == "novel_done") {
      EXPECT_EQ(event["new"], 0) << event.dump();
    }
    if (event["event"] == "done") {
      EXPECT_EQ(event["summary"], "0 of 1 novels have new chapters");
    }
  }
  EXPECT_TRUE(named) << json.out;
  // The site still gives the placeholder, so the second update fetches and reports it again. A
  // chapter counted as done would bring no such line.
  const CliRun quiet = Run({"update", "--quiet"});
  EXPECT_EQ(quiet.exitCode, 0);
  const std::string title = GbkToUtf8(grown.novel.chapters[10].title);
  EXPECT_NE(quiet.err.find("\n甲: chapter 11 \"" + title +
                           "\" is a placeholder of the site, written as it is and fetched again at "
                           "the next update\n"),
            std::string::npos)
      << quiet.err;
}

// A chapter the site posts again under its title with its text counts once
// and is named (去重), and with --keep-removed one the site removes stays
// in the book: the summary and the book as a reader sees them.
TEST_F(LibraryCommandsTest, ARepostCountsOnceAndAKeptChapterStaysInTheBook) {
  const std::string rules = SetupIni(novels_[0]);
  WriteFileBytes(rules, ReadFileBytes(rules) + Utf8ToGbk("[净化]\r\n去重=1\r\n"));
  ASSERT_EQ(Run({"add", "--rules", rules, "--keep-removed", "-j", "2", "--delay", "0"}).exitCode,
            0);
  EXPECT_EQ(nlohmann::json::parse(Run({"list", "--json"}, false).out)[0]["keep_removed"], true);
  ASSERT_EQ(Run({"update", "--quiet"}).exitCode, 0);
  // One new chapter, chapter 3 posted again at /a1/103.html, chapter 5 removed.
  Served grown = novels_[0];
  grown.listed += 1;
  // Served first and edited afterwards, because Serve writes the list page anew and would undo the
  // two changes below.
  Serve(grown);
  const std::string root = roots_[0] + "/a1/";
  WriteFileBytes(root + "103.html", ReadFileBytes(root + "3.html"));
  std::string list = ReadFileBytes(root + "index.html");
  const size_t five = list.find("<li><a href=\"/a1/5.html\">");
  // Removes the entry together with its line end: with the entry at 100 and the newline at 140,
  // 140 + 1 - 100 = 41 characters go.
  list.erase(five, list.find('\n', five) + 1 - five);
  // Added just before the list closes. Eleven entries less chapter 5 leave ten, so the repost
  // stands at place 11, as the note below says.
  list.insert(list.find("</ul>"),
              "<li><a href=\"/a1/103.html\">" + Utf8ToGbk("第3章") + "</a></li>\r\n");
  WriteFileBytes(root + "index.html", list);
  const CliRun update = Run({"update"});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  const std::string three = GbkToUtf8(grown.novel.chapters[2].title);
  EXPECT_NE(update.err.find("甲: note: " + three +
                            " at place 11 of the list is the chapter at place 3 posted again "
                            "(去重): the book holds it once, at place 3\n"),
            std::string::npos)
      << update.err;
  EXPECT_NE(update.err.find("\n1 of 1 novels have new chapters: 甲 +1\n"), std::string::npos)
      << update.err;
  // The book holds chapters 1 to 11 once each: chapter 5 although the site dropped it, chapter 3
  // only at its own place. Of the changes only chapter 11 counts as new, hence +1.
  EXPECT_EQ(ReadFileBytes(home_ + "/Downloads/Pagewick/甲.txt"), NovelBeginning(grown.novel, 11));
}

// A name or a title with control or bidirectional characters is shown with
// them escaped, so it cannot act on the terminal; the book keeps the name.
TEST_F(LibraryCommandsTest, ControlAndBidiCharactersAreShownEscaped) {
  // U+202E makes a terminal draw what follows from right to left, so "txt.exe" would look like
  // "exe.txt".
  const std::string name = "名\u202Etxt.exe";
  const CliRun add =
      Run({"add", "--rules", SetupIni(novels_[0]), "--name", name, "-j", "2", "--delay", "0"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  Served titled = novels_[0];
  std::string& page = titled.novel.chapters[0].page;
  // 4 is the length of "<h2>", so the bytes go to the start of the title. They are the escape
  // sequence that clears a terminal's screen and the bell.
  page.insert(page.find("<h2>") + 4, "\x1B[2J\x07");
  Serve(titled);
  const CliRun update = Run({"update"});  // not a terminal: a line per chapter
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_NE(update.err.find("名\\u202Etxt.exe: [1/10] \\x1B[2J\\x07"), std::string::npos)
      << update.err;
  // Finding the escaped form is not enough, as the raw byte could be printed elsewhere too; this
  // rules it out for the whole output.
  EXPECT_EQ(update.err.find('\x1B'), std::string::npos);
  const CliRun list = Run({"list"}, false);
  EXPECT_NE(list.out.find("\n名\\u202Etxt.exe  "), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("\u202E"), std::string::npos);
  EXPECT_FALSE(ReadFileBytes(home_ + "/Downloads/Pagewick/" + name + ".txt").empty());
}

// One request at a time with 150 ms between starts makes the update slow enough for the signal to
// arrive while chapters are still left to fetch.
TEST_F(LibraryCommandsTest, ASecondUpdateIsTurnedAwayAndCtrlCStopsTheUpdate) {
  for (const Served& s : novels_) {
    ASSERT_EQ(Run({"add", "--rules", SetupIni(s), "-j", "1", "--delay", "150"}).exitCode, 0);
  }
  {
    // The test process itself holds the library's lock, so the program meets it as it would a
    // second update. remove is turned away too. The block ends before the next run, which needs
    // the lock.
    UpdateLock held(home_ + "/data/pagewick/library.lock");
    ASSERT_TRUE(held.held());
    const CliRun busy = Run({"update"});
    EXPECT_EQ(busy.exitCode, 2);
    EXPECT_EQ(busy.err,
              "pagewick-cli: another update of the library is running; try again when it is over\n");
    const CliRun remove = Run({"remove", "甲"}, false);
    EXPECT_EQ(remove.exitCode, 2);
  }
  bool sent = false;
  std::vector<std::string> args = {"update", "--json", "--cacert", servers_[0]->caFile()};
  // Calls RunCli directly, because Run has no way to pass the callback that watches the output and
  // sends the signal.
  const CliRun run = RunCli(args, home_, std::chrono::seconds(60), [&](pid_t pid, const std::string& out) {
    // The comma after the 3 keeps numbers such as 30 from matching, and `sent` limits it to one
    // signal, however often the callback runs.
    if (!sent && out.find("\"number\":3,") != std::string::npos) {
      ::kill(pid, SIGINT);
      sent = true;
    }
  });
  // 130 is the shell's usual code for a program ended by Ctrl-C, 128 + 2 for SIGINT. The output
  // still ends in whole JSON lines with a done event that repeats the code.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  const std::vector<nlohmann::json> events = Events(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "done");
  EXPECT_EQ(events.back()["interrupted"], true);
  EXPECT_EQ(events.back()["exit_code"], 130);
}

TEST_F(LibraryCommandsTest, RemoveAndTheUsageErrors) {
  AddAll();
  const CliRun removed = Run({"remove", "乙"}, false);
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_NE(removed.out.find("Removed 乙; its book stays at "), std::string::npos) << removed.out;
  // The first row removes 乙 a second time, so it depends on the successful removal above. All rows
  // exit with 2 and run without the CA file.
  struct {
    std::vector<std::string> args;
    std::string errPart;
  } cases[] = {
      {{"remove", "乙"}, "the library holds no novel named 乙"},
      {{"remove"}, "name is required"},
      {{"update", "丁"}, "the library holds no novel named 丁"},
      {{"update", "--json", "--quiet"}, "--json and --quiet exclude each other"},
      {{"check", "--site", sites_[0], "--rules", "x.ini"}, "excludes"},
      {{"check", "--site", "nowhere.example"}, "the library has no novel on the site nowhere.example"},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(c.args, false);
    EXPECT_EQ(run.exitCode, 2) << c.args[0];
    EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
  }
  // With --site no rules file is given: the check takes the site's own and names the novel it was
  // made with. 丙 is the only one on server 1.
  const CliRun check = Run({"check", "--site", sites_[1]});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out.rfind("Site: " + sites_[1] + ", with the novel 丙\n", 0), 0u) << check.out;
  EXPECT_NE(check.out.find("\nOK\n"), std::string::npos);
}

// download and check take the pace of their setup.ini's 节奏; -j and
// --delay win over it.
TEST_F(LibraryCommandsTest, ASetupIniPaceIsTheDefaultOfDownload) {
  const Served& s = novels_[2];
  const std::string setup = SetupIni(s);
  // Sets one request at a time and 200 ms between starts, which the first round must keep to and
  // the second overrides.
  WriteFileBytes(setup, ReadFileBytes(setup) + Utf8ToGbk("[节奏]\r\n同时请求=1\r\n请求间隔=200\r\n"));
  for (bool given : {false, true}) {
    std::vector<std::string> args = {"download", "--rules", setup, "-o", "n.txt", "--quiet"};
    if (given) args.insert(args.end(), {"--delay", "0", "-j", "4"});
    const size_t before = servers_[1]->Requests().size();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(args).exitCode, 0);
    const double took = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start).count();
    // One list page and eight chapters, nine requests in both rounds, so the two times compare the
    // same work.
    EXPECT_EQ(servers_[1]->Requests().size() - before, 1u + s.listed);
    if (given) {
      // Nine starts one after another have eight gaps of 200 ms, so the paced round takes at least
      // 1600 ms, and the round with its own options must stay below that.
      EXPECT_LT(took, 200.0 * s.listed);
    } else {
      EXPECT_GE(took, 200.0 * s.listed);
    }
    // Removes the first round's book so that the second does not find one already there.
    std::system(("rm -f " + home_ + "/n.txt").c_str());
  }
}

}  // namespace
}  // namespace pagewick
