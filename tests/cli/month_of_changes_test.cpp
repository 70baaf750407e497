// A month of a followed library on loopback, played day by day with
// pagewick-cli as a reader lives it: chapters arrive, a site renumbers a
// list, a site moves its domain (first with a permanent redirect, then with
// the old host gone), a novel moves by hand, a site corrects a chapter,
// removes one and posts one again. After each day: every request the
// hosts answered, what the reader was told, and every byte of every book.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "support/file_bytes.h"
#include "support/moving_hosts.h"
#include "support/novel_site.h"
#include "support/scoped_home.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

// A chapter as a site lists it: its path and which chapter of the novel
// (counted from 1) its page holds.
struct Listed {
  std::string path;
  int chapter;
};

// A novel of the library and how its site shows it now.
struct Shelved {
  std::string name;  // UTF-8
  std::string host;  // of its list page
  std::string list;  // path of its list page
  NovelSite novel;   // the text of each chapter as its page gives it now
  std::vector<Listed> entries;
};

// What the reader ran on a day and what it must say: the exit status
// and, when given, all of stdout and all of stderr.
struct Command {
  std::vector<std::string> args;
  int exitCode;
  std::optional<std::string> out;
  std::optional<std::string> err;
};

struct Day {
  const char* what;
  std::function<void()> overnight;  // what the sites changed
  std::vector<Command> commands;
  std::vector<std::string> requests;  // every request answered, sorted
  // The chapters each book holds, in order; a novel not named has no book.
  std::map<std::string, std::vector<int>> books;
};

std::vector<int> Span(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

std::vector<int> Without(std::vector<int> numbers, int gone) {
  numbers.erase(std::remove(numbers.begin(), numbers.end(), gone), numbers.end());
  return numbers;
}

std::vector<Listed> Numbered(const std::string& folder, int count, int offset = 0) {
  std::vector<Listed> entries;
  for (int n = 1; n <= count; ++n) {
    entries.push_back({folder + std::to_string(n + offset) + ".html", n});
  }
  return entries;
}

class MonthOfChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempFolder();
    scopedHome_ = std::make_unique<ScopedHome>(home_);
    for (const char* folder : {"a", "b", "c"}) roots_[folder] = MakeTempFolder();
    // A2 is site A's new domain, serving the same pages; C is where 丁
    // moves to.
    hosts_ = std::make_unique<MovingHosts>(std::vector<std::pair<std::string, std::string>>{
        {"A", roots_["a"]}, {"A2", roots_["a"]}, {"B", roots_["b"]}, {"C", roots_["c"]}});
    shelf_ = {{"甲", "A", "/a1/index.html", MakeNovelSite(16, 1), Numbered("/a1/", 10)},
              {"乙", "A", "/a2/index.html", MakeNovelSite(10, 2), Numbered("/a2/", 6)},
              {"丙", "B", "/b1/index.html", MakeNovelSite(14, 3), Numbered("/b1/", 8)},
              {"丁", "B", "/b2/index.html", MakeNovelSite(10, 4), Numbered("/b2/", 6)}};
    for (const Shelved& s : shelf_) Publish(s);
  }

  Shelved& Novel(const std::string& name) {
    for (Shelved& s : shelf_) {
      if (s.name == name) return s;
    }
    throw std::logic_error("no novel " + name);
  }

  std::string Root(const std::string& host) const {
    return roots_.at(host == "A" || host == "A2" ? "a" : host == "B" ? "b" : "c");
  }

  // Writes the novel's list page and the page of every listed chapter.
  void Publish(const Shelved& s) {
    const std::string root = Root(s.host);
    std::string items;
    for (const Listed& entry : s.entries) {
      const std::string folder = entry.path.substr(0, entry.path.rfind('/'));
      ::system(("mkdir -p '" + root + folder + "'").c_str());
      WriteFileBytes(root + entry.path, s.novel.chapters[entry.chapter - 1].page);
      items += "<li><a href=\"" + entry.path + "\">" +
               Utf8ToGbk("第" + std::to_string(entry.chapter) + "章") + "</a></li>\r\n";
    }
    ::system(("mkdir -p '" + root + s.list.substr(0, s.list.rfind('/')) + "'").c_str());
    WriteFileBytes(root + s.list, NovelListPage(items));
  }

  // A setup.ini for the novel as a reader writes it for the window, with
  // `more` (UTF-8) at its end.
  std::string SetupIni(const Shelved& s, const std::string& more = "") {
    SiteRules rules = DefaultSiteRules();
    rules.novelName = Utf8ToGbk(s.name);
    rules.utf8 = false;
    rules.chapterPrefix = hosts_->Base(s.host);
    rules.listAddress = hosts_->Base(s.host) + s.list;
    const std::string path = WriteSetupIni(MakeTempFolder(), rules);
    WriteFileBytes(path, ReadFileBytes(path) + Utf8ToGbk(more));
    return path;
  }

  std::string Book(const std::string& name) const {
    return home_ + "/Downloads/Pagewick/" + name + ".txt";
  }

  std::string Expected(const Shelved& s, const std::vector<int>& chapters) const {
    std::string text;
    for (int n : chapters) text += s.novel.chapters[n - 1].expected;
    return text;
  }

  std::unique_ptr<ScopedHome> scopedHome_;
  std::string home_;
  std::map<std::string, std::string> roots_;
  std::unique_ptr<MovingHosts> hosts_;
  std::vector<Shelved> shelf_;
};

// Every request of `lists` (host and list path) and of `chapters` (host,
// folder, numbers), answered with `status`.
struct Asked {
  std::string host;
  std::string path;
  int status = 200;
};

std::vector<std::string> Sorted(std::vector<Asked> asked) {
  std::vector<std::string> requests;
  for (const Asked& a : asked) {
    requests.push_back(a.host + " " + std::to_string(a.status) + " " + a.path);
  }
  std::sort(requests.begin(), requests.end());
  return requests;
}

std::vector<Asked> Pages(const std::string& host, const std::string& folder,
                         const std::vector<int>& numbers, int status = 200) {
  std::vector<Asked> asked;
  for (int n : numbers) asked.push_back({host, folder + std::to_string(n) + ".html", status});
  return asked;
}

std::vector<Asked> operator+(std::vector<Asked> a, const std::vector<Asked>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(MonthOfChangesTest, EveryDayFetchesOnlyWhatIsNewAndEveryBookHoldsEveryChapter) {
  const std::string dedup = "[净化]\r\n去重=1\r\n";
  const std::string a = hosts_->Site("A"), a2 = hosts_->Site("A2"), b = hosts_->Site("B"),
                    c = hosts_->Site("C");
  const std::string nothingNew = "0 of 4 novels have new chapters\n";
  const std::string moved =
      "Every stored chapter stays; the next update fetches only new chapters.\n";
  auto redirected = [&](const std::string& name, const std::string& folder) {
    const std::string to = "http://" + a2 + folder + "index.html";
    return name + ": the site moved: its list page answers with a permanent redirect to " + to +
           "; `pagewick-cli move " + name + " " + to + "` records it for this novel, "
           "`pagewick-cli sites move " + a + " " + a2 + "` for every novel of the site\n";
  };
  // The list pages of the four novels where they live on each day.
  const std::vector<Asked> firstLists = {{"A", "/a1/index.html"}, {"A", "/a2/index.html"},
                                         {"B", "/b1/index.html"}, {"B", "/b2/index.html"}};
  const std::vector<Asked> movedLists = {{"A2", "/a1/index.html"}, {"A2", "/a2/index.html"},
                                         {"B", "/b1/index.html"}, {"B", "/b2/index.html"}};
  const std::vector<Asked> lastLists = {{"A2", "/a1/index.html"}, {"A2", "/a2/index.html"},
                                        {"B", "/b1/index.html"}, {"C", "/d/index.html"}};
  const std::vector<Day> days = {
      {"the reader adds four novels; add checks each with its list and first chapter",
       [] {},
       {{{"add", "--rules", SetupIni(Novel("甲")), "-j", "2", "--delay", "0"}, 0, {}, {}},
        {{"add", "--rules", SetupIni(Novel("乙"))}, 0, {}, {}},
        {{"add", "--rules", SetupIni(Novel("丙"), dedup), "--keep-removed", "-j", "2", "--delay",
          "0"},
         0, {}, {}},
        {{"add", "--rules", SetupIni(Novel("丁"), dedup)}, 0, {}, {}}},
       Sorted(firstLists + Pages("A", "/a1/", {1}) + Pages("A", "/a2/", {1}) +
              Pages("B", "/b1/", {1}) + Pages("B", "/b2/", {1})),
       {}},
      {"the first update fetches every listed chapter",
       [] {},
       {{{"update", "--quiet"}, 0, "", "4 of 4 novels have new chapters: 甲 +10, 乙 +6, 丙 +8, 丁 +6\n"}},
       Sorted(firstLists + Pages("A", "/a1/", Span(1, 10)) + Pages("A", "/a2/", Span(1, 6)) +
              Pages("B", "/b1/", Span(1, 8)) + Pages("B", "/b2/", Span(1, 6))),
       {{"甲", Span(1, 10)}, {"乙", Span(1, 6)}, {"丙", Span(1, 8)}, {"丁", Span(1, 6)}}},
      {"new chapters on both sites",
       [&] {
         Novel("甲").entries = Numbered("/a1/", 12);
         Novel("丙").entries = Numbered("/b1/", 9);
         Publish(Novel("甲"));
         Publish(Novel("丙"));
       },
       {{{"update", "--quiet"}, 0, "", "2 of 4 novels have new chapters: 甲 +2, 丙 +1\n"}},
       Sorted(firstLists + Pages("A", "/a1/", {11, 12}) + Pages("B", "/b1/", {9})),
       {{"甲", Span(1, 12)}, {"乙", Span(1, 6)}, {"丙", Span(1, 9)}, {"丁", Span(1, 6)}}},
      {"site B renumbers the chapters of 丙 and adds one",
       [&] {
         Novel("丙").entries = Numbered("/b1/", 10, 100);
         Publish(Novel("丙"));
       },
       {{{"update", "--quiet"}, 0, "",
         "1 of 4 novels have new chapters: 丙 +1\n丙: 9 chapters moved to new addresses\n"}},
       Sorted(firstLists + Pages("B", "/b1/", {110})),
       {{"甲", Span(1, 12)}, {"乙", Span(1, 6)}, {"丙", Span(1, 10)}, {"丁", Span(1, 6)}}},
      // The list of each novel of the site is asked of the old domain once;
      // a new chapter, whose address the list joins to the old domain's
      // prefix, follows the redirect too.
      {"site A moves to a new domain and redirects there",
       [&] {
         Novel("甲").entries = Numbered("/a1/", 13);
         Publish(Novel("甲"));
         hosts_->Redirect("A", "A2");
       },
       {{{"update", "--quiet"}, 0, "",
         "1 of 4 novels have new chapters: 甲 +1\n" + redirected("甲", "/a1/") +
             redirected("乙", "/a2/")}},
       Sorted(movedLists + std::vector<Asked>{{"A", "/a1/index.html", 301},
                                              {"A", "/a2/index.html", 301}} +
              Pages("A", "/a1/", {13}, 301) + Pages("A2", "/a1/", {13})),
       {{"甲", Span(1, 13)}, {"乙", Span(1, 6)}, {"丙", Span(1, 10)}, {"丁", Span(1, 6)}}},
      {"the old domain of site A is gone; the reader moves the site as told",
       [&] { hosts_->Gone("A"); },
       {{{"update", "--quiet"}, 1, "",
         "0 of 4 novels have new chapters\nsite " + a + " failed (甲, 乙): the list page http://" +
             a + "/a1/index.html could not be fetched: HTTP 404\n"},
        {{"sites", "move", a, a2}, 0, "Moved site " + a + " to " + a2 + " with 甲, 乙\n" + moved,
         ""},
        {{"update", "--quiet"}, 0, "", nothingNew}},
       Sorted(std::vector<Asked>{{"A", "/a1/index.html", 404}, {"A", "/a2/index.html", 404},
                                 {"B", "/b1/index.html"}, {"B", "/b2/index.html"}} +
              movedLists),
       {{"甲", Span(1, 13)}, {"乙", Span(1, 6)}, {"丙", Span(1, 10)}, {"丁", Span(1, 6)}}},
      {"丁 moves to another site and another folder; the reader moves it by hand",
       [&] {
         Shelved& ding = Novel("丁");
         ::system(("rm -rf '" + Root("B") + "/b2'").c_str());
         ding.host = "C";
         ding.list = "/d/index.html";
         ding.entries = Numbered("/d/", 7);
         Publish(ding);
       },
       {{{"move", "丁", "http://" + c + "/d/index.html"}, 0,
         "Moved 丁 to http://" + c + "/d/index.html (site " + c + ", with a copy of the rules of " +
             b + ")\n" + moved,
         ""},
        {{"update", "--quiet"}, 0, "",
         "1 of 4 novels have new chapters: 丁 +1\n丁: 6 chapters moved to new addresses\n"}},
       Sorted(lastLists + Pages("C", "/d/", {7})),
       {{"甲", Span(1, 13)}, {"乙", Span(1, 6)}, {"丙", Span(1, 10)}, {"丁", Span(1, 7)}}},
      {"site A corrects the latest chapter of 乙; the reader rechecks the last two of each",
       [&] {
         Novel("乙").novel.chapters[5] = MakeNovelSite(10, 20).chapters[5];
         Publish(Novel("乙"));
       },
       {{{"update", "--recheck", "2", "--quiet"}, 0, "",
         nothingNew + "乙: the site changed chapter 6 第6章 山路漫漫\n"}},
       Sorted(lastLists + Pages("A2", "/a1/", {12, 13}) + Pages("A2", "/a2/", {5, 6}) +
              Pages("B", "/b1/", {109, 110}) + Pages("C", "/d/", {6, 7})),
       {{"甲", Span(1, 13)}, {"乙", Span(1, 6)}, {"丙", Span(1, 10)}, {"丁", Span(1, 7)}}},
      {"site A removes chapter 5 of 甲 and adds one",
       [&] {
         Shelved& jia = Novel("甲");
         jia.entries = Numbered("/a1/", 14);
         jia.entries.erase(jia.entries.begin() + 4);
         Publish(jia);
       },
       {{{"update", "--quiet"}, 0, "",
         "1 of 4 novels have new chapters: 甲 +1\n甲: removed by the site: 第5章 山路漫漫 (kept in "
         "the chapter store)\n"}},
       Sorted(lastLists + Pages("A2", "/a1/", {14})),
       {{"甲", Without(Span(1, 14), 5)}, {"乙", Span(1, 6)}, {"丙", Span(1, 10)}, {"丁", Span(1, 7)}}},
      {"site B posts chapter 4 of 丙 again, and a new one",
       [&] {
         Shelved& bing = Novel("丙");
         bing.entries = Numbered("/b1/", 11, 100);
         bing.entries.push_back({"/b1/200.html", 4});
         Publish(bing);
       },
       {{{"update", "--quiet"}, 0, "",
         "1 of 4 novels have new chapters: 丙 +1\n丙: note: 第4章 山路漫漫 at place 12 of the list is "
         "the chapter at place 4 posted again (去重): the book holds it once, at place 4\n"}},
       Sorted(lastLists + Pages("B", "/b1/", {111, 200})),
       {{"甲", Without(Span(1, 14), 5)}, {"乙", Span(1, 6)}, {"丙", Span(1, 11)}, {"丁", Span(1, 7)}}},
      // The chapter is still listed, as its repost: nothing was removed, and
      // the book that keeps removed chapters holds it once, where it stood.
      {"the first copy of the repost leaves the list",
       [&] {
         Shelved& bing = Novel("丙");
         bing.entries.erase(bing.entries.begin() + 3);
         Publish(bing);
       },
       {{{"update", "--quiet"}, 0, "", nothingNew}},
       Sorted(lastLists),
       {{"甲", Without(Span(1, 14), 5)}, {"乙", Span(1, 6)}, {"丙", Span(1, 11)}, {"丁", Span(1, 7)}}},
      {"the reader fetches chapters 2 to 3 of 丁 again",
       [] {},
       {{{"refetch", "丁", "2-3", "--quiet"}, 0, "", "0 of 1 novels have new chapters\n"}},
       Sorted(std::vector<Asked>{{"C", "/d/index.html"}} + Pages("C", "/d/", {2, 3})),
       {{"甲", Without(Span(1, 14), 5)}, {"乙", Span(1, 6)}, {"丙", Span(1, 11)}, {"丁", Span(1, 7)}}},
      {"a quiet day asks for the lists only",
       [] {},
       {{{"update", "--quiet"}, 0, "", nothingNew}},
       Sorted(lastLists),
       {{"甲", Without(Span(1, 14), 5)}, {"乙", Span(1, 6)}, {"丙", Span(1, 11)}, {"丁", Span(1, 7)}}},
  };
  for (const Day& day : days) {
    SCOPED_TRACE(day.what);
    day.overnight();
    for (const Command& command : day.commands) {
      const CliRun run = RunCli(command.args, home_);
      EXPECT_EQ(run.exitCode, command.exitCode) << run.err;
      if (command.out) {
        EXPECT_EQ(run.out, *command.out);
      }
      if (command.err) {
        EXPECT_EQ(run.err, *command.err);
      }
    }
    EXPECT_EQ(hosts_->TakeRequests(), day.requests);
    for (const Shelved& s : shelf_) {
      const auto book = day.books.find(s.name);
      if (book == day.books.end()) {
        EXPECT_NE(::access(Book(s.name).c_str(), F_OK), 0) << s.name;
      } else {
        EXPECT_TRUE(ReadFileBytes(Book(s.name)) == Expected(s, book->second))
            << s.name << "'s book is not its chapters " << ::testing::PrintToString(book->second);
      }
    }
  }
}

}  // namespace
}  // namespace pagewick
