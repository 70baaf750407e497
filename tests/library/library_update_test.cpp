// The library against two sites on loopback (private nginx servers with one
// throwaway CA), three novels, heard through a recording listener: add
// checks the rules, an update fetches exactly the new chapters (counted at
// the servers) and rewrites the books, each site keeps its pace over its
// novels while the sites run side by side, a failed site fails only its
// novels, a second update is turned away, Ctrl+C, remove.
#include "library/library_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "download/serial_update.h"
#include "library/add_novel.h"
#include "library/remove_novel.h"
#include "library/update_lock.h"
#include "settings/ini_file.h"
#include "store/chapter_store.h"
#include "support/file_bytes.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"
#include "support/two_sites.h"
#include "wrap/sqlite.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// Folders count as well as files, and a path that stat cannot reach for another reason counts as
// absent.
bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Every event as a line; fails the test when two calls overlap, which an
// update that does not serialise its sites' events would do.
class Recorder : public LibraryListener {
 public:
  // Hooks a test may set to act in the middle of an update; one that is not set is skipped. They
  // run after Leave, so a hook that blocks is not itself counted as an overlapping call.
  std::function<void(const NovelKey&)> onStart;
  std::function<void(const NovelKey&, const ChapterEvent&)> onChapter;

  void Planned(const std::vector<SitePlan>& sites) override {
    Enter();
    plan = sites;
    Leave();
  }
  void NovelStarted(const NovelKey& novel) override {
    Enter();
    events.push_back("start " + novel.name);
    Leave();
    if (onStart) onStart(novel);
  }
  void ListRead(const NovelKey& novel, const std::string&, size_t listed, size_t toFetch) override {
    Enter();
    events.push_back("list " + novel.name + " " + std::to_string(listed) + " " +
                     std::to_string(toFetch));
    Leave();
  }
  void ChapterStored(const NovelKey& novel, const ChapterEvent& chapter) override {
    Enter();
    events.push_back("chapter " + novel.name + " " + std::to_string(chapter.place));
    Leave();
    if (onChapter) onChapter(novel, chapter);
  }
  void Progress(const NovelKey&, const UpdateProgress&) override {
    Enter();
    // Giving up the processor here, between Enter and Leave, makes it likelier that a call from
    // another site's thread falls into the gap and is counted.
    std::this_thread::yield();
    Leave();
  }
  void NovelDone(const NovelUpdate& update) override {
    Enter();
    events.push_back("done " + update.novel.name);
    // A recorder used for two updates keeps only the later result of each novel here, while events
    // goes on growing over both.
    done[update.novel.name] = update;
    Leave();
  }
  void SiteDone(const SiteUpdate& site) override {
    Enter();
    sites[site.site] = site;
    Leave();
  }
  void Done(const LibraryUpdateResult&) override {
    Enter();
    events.push_back("over");
    Leave();
  }

  std::vector<SitePlan> plan;
  std::vector<std::string> events;
  std::map<std::string, NovelUpdate> done;
  std::map<std::string, SiteUpdate> sites;
  // Atomic because the calls may come from the threads of several sites. The containers above have
  // no lock: they rely on the very rule that is tested, that calls come one at a time.
  std::atomic<int> overlaps{0};

 private:
  void Enter() {
    // The exchange returns the value from before: true means that another call had entered and not
    // yet left. Overlaps are only counted here; Update checks the count once the update is over.
    if (inside_.exchange(true)) ++overlaps;
  }
  void Leave() { inside_ = false; }
  std::atomic<bool> inside_{false};
};

class LibraryUpdateTest : public ::testing::Test, protected TwoSites {
 protected:
  void SetUp() override {
    // Everything a test writes goes below this folder. The state folder is moved there before a
    // novel is added, so the chapter stores start out empty and the user's own are not touched.
    work_ = MakeTempFolder();
    ::setenv("XDG_STATE_HOME", (work_ + "/state").c_str(), 1);
    StartSites();
    library_ = std::make_unique<Library>(LibraryPlaceIn(work_ + "/library"));
  }

  // Adds one novel from a rules file written for it. The edit changes the rules before they are
  // written, and more is further text for the file. Without a pacing the request asks for none,
  // which leaves the choice to the rules file or to the site already known; the default has no
  // interval, to keep the tests quick.
  AddResult Add(const Followed& f, std::optional<Pacing> pacing = Pacing{2, milliseconds(0)},
                const std::function<void(SiteRules&)>& edit = {}, const std::string& more = "") {
    AddRequest request;
    request.rulesFile = SetupIni(f, edit, more);
    request.bookFolder = work_ + "/books";
    if (pacing) {
      request.parallel = pacing->parallel;
      request.interval = pacing->interval;
    }
    const std::atomic<bool> cancel{false};
    return AddNovel(*library_, request, fetch_, cancel);
  }

  void AddAll(const Pacing& a = {2, milliseconds(0)}, const Pacing& b = {2, milliseconds(0)}) {
    for (const Followed& f : novels_) {
      const AddResult added = Add(f, f.server == 0 ? a : b);
      ASSERT_EQ(added.outcome, AddOutcome::kAdded) << f.name << ": " << added.why.detail;
    }
    // Requests gives what a server has seen since it was last asked. The results are dropped here
    // so that a test's later counts leave out what the adding itself fetched.
    Requests(0);
    Requests(1);
  }

  // Runs an update in this thread. No names means every novel, and without a cancel flag one that
  // stays false is used. The overlap check sits here so that each test that updates this way makes
  // it.
  LibraryUpdateResult Update(Recorder& recorder, const std::vector<std::string>& names = {},
                             const std::atomic<bool>* cancel = nullptr) {
    const std::atomic<bool> never{false};
    const LibraryUpdateResult result =
        UpdateLibrary(*library_, names, fetch_, recorder, cancel ? *cancel : never);
    EXPECT_EQ(recorder.overlaps.load(), 0) << "events of two sites overlapped";
    return result;
  }

  // The path is the one the library holds, so a book written elsewhere would not be found. The
  // novel must be in the library, because the result of Find is used unchecked.
  std::string Book(const std::string& name) { return ReadFileBytes(library_->Find(name)->output); }

  std::string work_;
  std::unique_ptr<Library> library_;
};

TEST_F(LibraryUpdateTest, AddChecksTheRulesStoresTheSiteAndFetchesNoChapter) {
  const Followed& jia = novels_[0];
  const Followed& yi = novels_[1];
  // Rules that do not pass the check leave nothing behind.
  const AddResult refused = Add(jia, Pacing{2, milliseconds(0)},
                                [](SiteRules& rules) { rules.titleStart = "<h9>"; });
  EXPECT_EQ(refused.outcome, AddOutcome::kCheckFailed);
  EXPECT_TRUE(refused.checked);
  EXPECT_FALSE(refused.check.passed());
  EXPECT_TRUE(library_->Novels().empty());
  EXPECT_FALSE(Exists(library_->SiteFile(sites_[0])));

  // A new site takes the rules file's pace when no pace is asked for.
  const AddResult added = Add(jia, std::nullopt, {}, "[节奏]\r\n同时请求=3\r\n请求间隔=40\r\n");
  ASSERT_EQ(added.outcome, AddOutcome::kAdded) << added.why.detail;
  EXPECT_TRUE(added.newSite);
  EXPECT_EQ(added.novel.name, "甲");
  EXPECT_EQ(added.novel.site, sites_[0]);
  EXPECT_EQ(added.novel.output, work_ + "/books/甲.txt");
  EXPECT_EQ(added.novel.store, DefaultChapterStorePath(added.novel.listAddress));
  // The 3 and the 40 come from the text appended to the rules file, since the request itself asked
  // for no pace.
  EXPECT_EQ(library_->PacingOf(sites_[0]), (Pacing{3, milliseconds(40)}));
  const std::vector<TlsNginx::Request> checked = Requests(0);
  EXPECT_EQ(Count(checked, "/a1/index.html"), 2);  // the refused check and this one
  EXPECT_EQ(Count(checked, "/a1/1.html"), 2);      // the sample chapter, nothing more
  // Two checks of two requests each make four: every check reads the list and one sample chapter.
  EXPECT_EQ(checked.size(), 4u);
  // Adding only settles where the store and the book will be; the files are made by an update.
  EXPECT_FALSE(Exists(added.novel.store));
  EXPECT_FALSE(Exists(added.novel.output));

  // A known site keeps its pace; the same rules leave its file alone.
  const std::string siteFile = ReadFileBytes(library_->SiteFile(sites_[0]));
  const AddResult second = Add(yi, std::nullopt, {}, "[节奏]\r\n同时请求=1\r\n");
  ASSERT_EQ(second.outcome, AddOutcome::kAdded) << second.why.detail;
  EXPECT_FALSE(second.newSite);
  // The rules file asks for one request at a time, but a site already known keeps its 3 and 40. A
  // pace in a rules file is thus no change of the site; only one in the request is.
  EXPECT_FALSE(second.siteChanged);
  EXPECT_EQ(ReadFileBytes(library_->SiteFile(sites_[0])), siteFile);
  EXPECT_EQ(library_->PacingOf(sites_[0]), (Pacing{3, milliseconds(40)}));

  // Changed rules replace the site's, and the novels that share them are
  // named; an asked pace is a change too.
  const AddResult changed =
      Add(yi, Pacing{1, milliseconds(70)}, [](SiteRules& rules) { rules.lineBreak = "<br/>"; });
  // 乙 is already in the library, so adding it again replaces it. The outcome says this, while
  // siteChanged says that the shared file was rewritten.
  ASSERT_EQ(changed.outcome, AddOutcome::kReplaced) << changed.why.detail;
  EXPECT_TRUE(changed.siteChanged);
  // Only the other novels of the site are named, not the one being added.
  EXPECT_EQ(changed.sharing, (std::vector<std::string>{"甲"}));
  EXPECT_EQ(changed.siteFile, library_->SiteFile(sites_[0]));
  EXPECT_EQ(library_->PacingOf(sites_[0]), (Pacing{1, milliseconds(70)}));
  // 甲 was not added again, yet it has the new line break, because its rules are read from the
  // site's file each time they are asked for.
  EXPECT_EQ(library_->RulesOf(*library_->Find("甲")).site.lineBreak, "<br/>");

  // A name or a list address the library holds for another novel.
  Followed other = novels_[2];
  other.name = "甲";
  // This is the novel of the other site under a name in use: its list address is new, so the name
  // alone is the reason.
  const AddResult taken = Add(other);
  EXPECT_EQ(taken.outcome, AddOutcome::kRefused);
  EXPECT_EQ(taken.why.kind, AddRefusal::Kind::kNameTaken);
  EXPECT_EQ(taken.why.name, "甲");
  // The library holds the address in the GBK form of the rules and the refusal gives it in UTF-8,
  // so it is converted before the comparison.
  EXPECT_EQ(taken.why.address, LosslessGbkToUtf8(library_->Find("甲")->listAddress));
  Followed twice = novels_[0];
  twice.name = "甲二";
  // Here it is the other way round: a new name with the list address of 甲. The refusal names the
  // holder, and since checked is false no page was fetched to find out.
  const AddResult again = Add(twice);
  EXPECT_EQ(again.outcome, AddOutcome::kRefused);
  EXPECT_EQ(again.why.kind, AddRefusal::Kind::kListTaken);
  EXPECT_EQ(again.why.name, "甲");
  EXPECT_FALSE(again.checked);
  EXPECT_EQ(library_->Novels().size(), 2u);

  // A book file that another novel writes, or a file name no file system
  // takes, is refused before any request; a name beyond GBK is kept whole.
  struct {
    std::string name;
    std::string output;  // "" for the default
    AddRefusal::Kind refusal;  // kNone when added
    std::string detail;
  } books[] = {
      {"丙", library_->Find("甲")->output, AddRefusal::Kind::kBookTaken, ""},
      {std::string(300, 'x'), "", AddRefusal::Kind::kBookName,
       "the book's file name would be 304 bytes long, more than the 255 a file name may have"},
      {"笑😀书𠀀", "", AddRefusal::Kind::kNone, ""},
  };
  // The long name is 300 bytes, and the ending .txt makes it 304, over the limit of 255. The last
  // name mixes characters of three and four bytes in UTF-8, and it must reach the file name
  // unchanged.
  for (const auto& b : books) {
    SCOPED_TRACE(b.name);
    AddRequest request;
    Followed f = novels_[2];
    f.name = b.name;
    request.rulesFile = SetupIni(f);
    request.bookFolder = work_ + "/books";
    request.output = b.output;
    request.name = b.name;  // a GBK setup.ini cannot hold every name
    const std::atomic<bool> cancel{false};
    const AddResult added = AddNovel(*library_, request, fetch_, cancel);
    if (b.refusal == AddRefusal::Kind::kNone) {
      EXPECT_EQ(added.outcome, AddOutcome::kAdded) << added.why.detail;
      EXPECT_EQ(added.novel.output, work_ + "/books/笑😀书𠀀.txt");
    } else {
      EXPECT_EQ(added.outcome, AddOutcome::kRefused);
      EXPECT_FALSE(added.checked);
      EXPECT_EQ(added.why.kind, b.refusal);
      EXPECT_NE(added.why.detail.find(b.detail), std::string::npos) << added.why.detail;
      if (b.refusal == AddRefusal::Kind::kBookTaken) {
        EXPECT_EQ(added.why.name, "甲");
        EXPECT_EQ(added.why.path, b.output);
      }
    }
  }
}

TEST_F(LibraryUpdateTest, ACheckAloneStoresNothingAndShowsTheSampleAsFetched) {
  const Followed& jia = novels_[0];
  AddRequest request;
  request.rulesFile = SetupIni(jia);
  request.bookFolder = work_ + "/books";
  request.checkOnly = true;
  const std::atomic<bool> cancel{false};
  const AddResult checked = AddNovel(*library_, request, fetch_, cancel);
  ASSERT_EQ(checked.outcome, AddOutcome::kCheckPassed) << checked.why.detail;
  EXPECT_TRUE(checked.check.passed());
  // The sample is compared with the file on the server byte for byte: it is the page as it came,
  // not converted from GBK.
  EXPECT_EQ(checked.check.samplePage, ReadFileBytes(roots_[0] + "/a1/1.html"));  // a GBK site
  EXPECT_EQ(checked.novel.name, "甲");
  // A check alone still fills in the novel as it would be added, so a caller can show the name and
  // the book's path before anything is stored.
  EXPECT_EQ(checked.novel.output, work_ + "/books/甲.txt");
  EXPECT_TRUE(library_->Novels().empty());
  EXPECT_FALSE(Exists(library_->SiteFile(sites_[0])));
  // The list and the sample chapter, and nothing beyond them.
  EXPECT_EQ(Requests(0).size(), 2u);
}

TEST_F(LibraryUpdateTest, AnUpdateFetchesExactlyTheNewChaptersAndRewritesTheBooks) {
  AddAll();
  // The steps build on each other: lists grown in one stay grown in the next, and the store holds
  // what earlier steps fetched. In the first step every chapter is new, so fresh is the full
  // length of each list.
  struct Step {
    const char* what;
    int grow[3];  // chapters added to each list before the update
    int fresh[3];
  } steps[] = {
      {"first update", {0, 0, 0}, {10, 6, 8}},
      {"the lists grew", {3, 0, 2}, {3, 0, 2}},
      {"nothing new", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (size_t i = 0; i < novels_.size(); ++i) {
      novels_[i].listed += step.grow[i];
      Serve(novels_[i]);
    }
    Recorder recorder;
    const LibraryUpdateResult result = Update(recorder);
    ASSERT_EQ(result.outcome, LibraryOutcome::kComplete);
    const std::vector<TlsNginx::Request> a = Requests(0), b = Requests(1);
    for (size_t i = 0; i < novels_.size(); ++i) {
      const Followed& f = novels_[i];
      const std::vector<TlsNginx::Request>& log = f.server == 0 ? a : b;
      EXPECT_EQ(Count(log, "/" + f.dir + "/index.html"), 1) << f.name;
      // The count takes in every request below the novel's folder, its list page too, so one is
      // taken off to leave the chapters.
      EXPECT_EQ(Count(log, "/" + f.dir + "/") - 1, step.fresh[i]) << f.name;
      // The whole book is compared, not just its end: chapters fetched in an earlier step must be
      // there again, in order and once.
      EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, f.listed)) << f.name;
      const Novel novel = *library_->Find(f.name);
      EXPECT_EQ(novel.listed, static_cast<size_t>(f.listed));
      EXPECT_EQ(novel.chapters, static_cast<size_t>(f.listed));
      EXPECT_EQ(novel.newAtLastUpdate, static_cast<size_t>(step.fresh[i]));
      EXPECT_EQ(novel.failed, 0u);
      EXPECT_EQ(novel.shortfall.kind, NovelShortfall::Kind::kNone);
      EXPECT_GE(novel.updated, std::time(nullptr) - 60);
      // Results come in the order the novels were added, although the sites finish in an order of
      // their own.
      EXPECT_EQ(result.novels[i].novel.name, f.name);
      EXPECT_EQ(result.novels[i].outcome, NovelOutcome::kUpdated);
    }
    // The total catches requests to any other address. The first step makes 3 + 24 = 27, the
    // second 3 + 5 = 8 and the third only the 3 lists.
    EXPECT_EQ(a.size() + b.size(), 3u + step.fresh[0] + step.fresh[1] + step.fresh[2]);
    // Every novel's events lie between its start and its end, and the
    // update's end comes last.
    ASSERT_EQ(recorder.plan.size(), 2u);
    EXPECT_EQ(recorder.plan[0].novels.size() + recorder.plan[1].novels.size(), 3u);
    EXPECT_EQ(recorder.events.back(), "over");
    for (const Followed& f : novels_) {
      const auto first = std::find(recorder.events.begin(), recorder.events.end(), "start " + f.name);
      const auto last = std::find(recorder.events.begin(), recorder.events.end(), "done " + f.name);
      ASSERT_LT(first, last) << f.name;
      for (auto e = recorder.events.begin(); e != recorder.events.end(); ++e) {
        // The space before the name finds it in each kind of event line. Events of a novel of the
        // other site may stand in between, so only the bounds are checked and not that the lines
        // are adjacent.
        if (e->find(" " + f.name) != std::string::npos) {
          EXPECT_TRUE(e >= first && e <= last) << *e;
        }
      }
    }
  }
  // Only the novels named are updated.
  novels_[0].listed += 1;
  novels_[2].listed += 1;
  Serve(novels_[0]);
  Serve(novels_[2]);
  Recorder recorder;
  const LibraryUpdateResult named = Update(recorder, {"丙", "丙"});
  // A name given twice is updated once.
  ASSERT_EQ(named.novels.size(), 1u);
  EXPECT_EQ(named.novels[0].novel.newAtLastUpdate, 1u);
  // 甲 also has a new chapter waiting, which shows that a novel not named is really left alone.
  EXPECT_TRUE(Requests(0).empty());
  EXPECT_EQ(Requests(1).size(), 2u);
  const LibraryUpdateResult unknown = Update(recorder, {"丙", "丁"});
  // One unknown name refuses the whole update, so 丙 is not updated either; only the unknown name
  // is reported.
  EXPECT_EQ(unknown.outcome, LibraryOutcome::kRefused);
  EXPECT_EQ(unknown.unknownNames, (std::vector<std::string>{"丁"}));
  EXPECT_TRUE(Requests(1).empty());
}

TEST_F(LibraryUpdateTest, ANovelDownloadedBeforeKeepsItsChapterStore) {
  const Followed& bing = novels_[2];
  SerialRules rules;
  rules.site = SiteNovelRules(bases_[1], bing.dir, Utf8ToGbk(bing.name));
  BookRequest book;
  book.path = work_ + "/downloaded.txt";
  UpdateListener quiet;
  const std::atomic<bool> cancel{false};
  // This download goes past the library. Its book has another path, so the chapter store, found by
  // the list address, is all that the later update can have in common with it.
  ASSERT_EQ(UpdateSerial(rules, UpdateRequest(), book, fetch_, quiet, cancel).outcome,
            UpdateOutcome::kComplete);
  ASSERT_EQ(Add(bing).outcome, AddOutcome::kAdded);
  // Drops the requests of the download and of the check made by Add, leaving only the update's in
  // the log.
  Requests(1);
  Recorder recorder;
  ASSERT_EQ(Update(recorder).outcome, LibraryOutcome::kComplete);
  const std::vector<TlsNginx::Request> log = Requests(1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].uri, "/b1/index.html");
  EXPECT_EQ(Book(bing.name), NovelBeginning(bing.novel, bing.listed));
  // The 8 chapters were in the store already, so none is new, though chapters counts them all.
  EXPECT_EQ(library_->Find(bing.name)->newAtLastUpdate, 0u);
  EXPECT_EQ(library_->Find(bing.name)->chapters, static_cast<size_t>(bing.listed));
}

// A novel whose list page says it is finished, once seven updates in a
// row found nothing new in it, is left out of an update of every novel:
// no request goes to its site for it, until it is named or asked for.
TEST_F(LibraryUpdateTest, AFinishedNovelIsLeftOutOnceSevenUpdatesFoundNothingNew) {
  const Followed& jia = novels_[0];
  const Followed& bing = novels_[2];
  const std::string statusMarkers = "\r\n[书籍]\r\n状态开始=<p class=\"status\">状态：\r\n状态结束=</p>\r\n";
  // Only 甲 gets rules that find a status. 丙, on the other site, has none and serves as the
  // comparison all through the test.
  ASSERT_EQ(Add(jia, Pacing{2, milliseconds(0)}, {}, statusMarkers).outcome, AddOutcome::kAdded);
  ASSERT_EQ(Add(bing).outcome, AddOutcome::kAdded);
  const std::string listFile = roots_[0] + "/" + jia.dir + "/index.html";
  const std::string plainList = ReadFileBytes(listFile);
  const auto serveStatus = [&](const std::string& status) {
    // Each page starts from the plain list, so the status of an earlier step does not stay on it.
    // The line goes in front of the list of chapters, in the site's GBK.
    std::string page = plainList;
    const std::string booklist = "<div class=\"booklist\">";
    if (!status.empty()) {
      page.insert(page.find(booklist), Utf8ToGbk("<p class=\"status\">状态：" + status + "</p>\r\n"));
    }
    WriteFileBytes(listFile, page);
  };
  const std::atomic<bool> never{false};
  const auto update = [&](const std::vector<std::string>& names, bool finishedToo = false) {
    LibraryRequest request;
    request.finishedToo = finishedToo;
    Recorder recorder;
    return UpdateLibrary(*library_, names, fetch_, recorder, never, request);
  };
  Requests(0);
  Requests(1);
  struct Step {
    // quiet counts the updates in a row without a new chapter, finished or not. It is 7 when 甲 is
    // first left out, and a step that leaves it out does not add to it. Being named, or
    // finishedToo, brings it in again, and then the count goes on to 8 and 9. Once the page says
    // it goes on, it stays in with 11 and 12, because both conditions are needed.
    const char* what;
    std::vector<std::string> names;
    bool finishedToo;
    const char* status;  // on 甲's list page; "" for none
    bool updated;        // 甲 was updated (else left out)
    bool finished;       // as the library holds it after the step
    size_t quiet;
  } steps[] = {
      {"first update, going on", {}, false, "连载中", true, false, 0},
      {"nothing new", {}, false, "连载中", true, false, 1},
      {"finished, nothing new", {}, false, "已完结", true, true, 2},
      {"quiet 3", {}, false, "已完结", true, true, 3},
      {"quiet 4", {}, false, "已完结", true, true, 4},
      {"quiet 5", {}, false, "已完结", true, true, 5},
      {"quiet 6", {}, false, "已完结", true, true, 6},
      {"quiet 7", {}, false, "已完结", true, true, 7},
      {"left out", {}, false, "已完结", false, true, 7},
      {"left out again", {}, false, "已完结", false, true, 7},
      {"named", {"甲"}, false, "已完结", true, true, 8},
      {"--all", {}, true, "已完结", true, true, 9},
      {"a page without its status keeps the one before", {"甲"}, false, "", true, true, 10},
      {"going on again", {}, true, "连载中", true, false, 11},
      {"no longer left out", {}, false, "连载中", true, false, 12},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    serveStatus(step.status);
    const LibraryUpdateResult result = update(step.names, step.finishedToo);
    ASSERT_EQ(result.outcome, LibraryOutcome::kComplete) << result.detail;
    const std::vector<TlsNginx::Request> a = Requests(0), b = Requests(1);
    // With quiet at 0 this is the first update: the list and 10 chapters make 11. Later ones read
    // the list alone, and one that leaves 甲 out sends nothing.
    EXPECT_EQ(a.size(), step.updated ? (step.quiet == 0 ? 11u : 1u) : 0u);
    // 丙 takes part when no names are given: 9 requests at first, its list and 8 chapters, and then
    // 1 for the list. In the steps that name 甲 it has none.
    EXPECT_EQ(b.size(), step.names.empty() ? (step.quiet == 0 && step.updated ? 9u : 1u) : 0u);
    EXPECT_EQ(result.skippedFinished,
              step.updated ? std::vector<std::string>() : std::vector<std::string>{"甲"});
    EXPECT_EQ(SummarizeUpdate(result).skippedFinished, result.skippedFinished);
    // A novel left out is not among the results at all; it is found only in skippedFinished.
    EXPECT_EQ(result.novels.size(), (step.updated ? 1u : 0u) + (step.names.empty() ? 1u : 0u));
    const Novel novel = *library_->Find(jia.name);
    EXPECT_EQ(novel.finished, step.finished);
    EXPECT_EQ(novel.quietUpdates, step.quiet);
    EXPECT_EQ(Book(jia.name), NovelBeginning(jia.novel, jia.listed));
  }
  // A novel whose rules have no status markers is not finished.
  EXPECT_FALSE(library_->Find(bing.name)->finished);
  // Two of the 15 steps name only 甲, so 丙 had 13 updates, and the first found its chapters: 12
  // without news. That is well over 7, yet it was never left out, because it is not finished.
  EXPECT_EQ(library_->Find(bing.name)->quietUpdates, 12u);
}

TEST_F(LibraryUpdateTest, EachSiteKeepsItsPaceOverItsNovelsWhileTheSitesRunSideBySide) {
  const Pacing paceA{2, milliseconds(250)};
  const Pacing paceB{1, milliseconds(400)};
  AddAll(paceA, paceB);
  // Short lists keep the test to a few seconds, since each request has to wait its turn at these
  // paces.
  novels_[0].listed = 3;
  novels_[1].listed = 2;
  novels_[2].listed = 4;
  for (const Followed& f : novels_) Serve(f);
  Recorder recorder;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Update(recorder).outcome, LibraryOutcome::kComplete);
  const double took = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now() - start).count();
  const Pacing paces[2] = {paceA, paceB};
  std::vector<TlsNginx::Request> logs[2] = {Requests(0), Requests(1)};
  // Site A serves 2 lists with 3 and 2 chapters, 7 requests in all; site B serves 1 list and 4
  // chapters, which makes 5.
  ASSERT_EQ(logs[0].size(), 2u + 3 + 2);
  ASSERT_EQ(logs[1].size(), 1u + 4);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("site " + sites_[i]);
    std::vector<TlsNginx::Request>& log = logs[i];
    // The log need not be in order of start when requests run at the same time, and the spacing
    // below compares neighbours.
    std::sort(log.begin(), log.end(), [](const auto& x, const auto& y) { return x.start < y.start; });
    // The server sees a request a little after the client starts it, by a
    // varying latency: the spacing is bounded from below, with room for it.
    const double least = paces[i].interval.count() * 0.8;
    for (size_t k = 1; k < log.size(); ++k) {
      EXPECT_GE(log[k].start - log[k - 1].start, least)
          << log[k - 1].uri << " then " << log[k].uri;
    }
    for (const TlsNginx::Request& r : log) {
      size_t atOnce = 0;
      // The comparison counts a request that began no later than this one and had not ended by
      // then. This one itself is included, so a site with a limit of 1 has no room for another.
      for (const TlsNginx::Request& other : log) atOnce += other.start <= r.start && other.end > r.start;
      EXPECT_LE(atOnce, paces[i].parallel) << r.uri;
    }
  }
  // Side by side: each site began before the other ended, and the whole
  // took about the slower site's time, not the sum of both.
  EXPECT_LT(logs[0].front().start, logs[1].back().start);
  EXPECT_LT(logs[1].front().start, logs[0].back().start);
  // The waits alone are 6 of 250 and 4 of 400 milliseconds, 1500 and 1600. One site after the
  // other would take at least 3100; side by side they take little more than 1600.
  const double sum = (logs[0].size() - 1) * 250.0 + (logs[1].size() - 1) * 400.0;
  EXPECT_LT(took, sum);
}

TEST_F(LibraryUpdateTest, AFailedSiteFailsOnlyItsNovels) {
  struct {
    const char* what;
    std::function<void()> breakSiteB;
    NovelShortfall::Kind why;
    ListFailure::Kind list;
    // The last two are given only by the cases about a damaged site file; the others keep the
    // defaults, no fault and no line to check.
    SiteFileFault fault = SiteFileFault::kNone;
    size_t line = 0;  // 0: any
  } cases[] = {
      {"the site is down", [this] { servers_[1].reset(); }, NovelShortfall::Kind::kList,
       ListFailure::Kind::kPage},
      {"its rules no longer fit",
       [this] {
         IniFile file(library_->SiteFile(sites_[1]));
         file.WriteString("\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE", "\xD5\xC2\xBD\xDA\xBF\xAA\xCA\xBC",
                          "<li><a class=\"gone\" href=\"");  // 配置文件, 章节开始
       },
       NovelShortfall::Kind::kList, ListFailure::Kind::kNoChapter},
      {"its rules are gone",
       [this] { std::remove(library_->SiteFile(sites_[1]).c_str()); },
       NovelShortfall::Kind::kSiteRules, ListFailure::Kind::kNone},
      // A site file a reader would take for other rules, named with its
      // line.
      {"its file is UTF-16",
       [this] {
         const std::string text = ReadFileBytes(library_->SiteFile(sites_[1]));
         // A byte order mark and then a zero after every byte make the file look like UTF-16. Read
         // as plain bytes it would have no section or key that matches, so it has to be recognised
         // before it is taken for rules.
         std::string wide = "\xFF\xFE";
         for (char c : text) wide += std::string(1, c) + '\0';
         WriteFileBytes(library_->SiteFile(sites_[1]), wide);
       },
       NovelShortfall::Kind::kSiteFile, ListFailure::Kind::kNone, SiteFileFault::kNotText, 1},
      {"a value is damaged",
       [this] {
         IniFile file(library_->SiteFile(sites_[1]));
         file.WriteString("\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE", "\xD5\xFD\xCE\xC4\xBD\xE1\xCA\xF8",
                          std::string(20000, 'x'));  // 配置文件, 正文结束
       },
       NovelShortfall::Kind::kSiteFile, ListFailure::Kind::kNone, SiteFileFault::kValueTooLong,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    // Every case gets new servers, a new folder and a new library, because a stopped server or a
    // damaged site file would carry over into the next one.
    SetUp();
    AddAll();
    {
      Recorder first;
      // A complete update first gives 丙 a book, so that the check at the end has something to
      // lose.
      ASSERT_EQ(Update(first).outcome, LibraryOutcome::kComplete);
    }
    const std::string before = Book("丙");
    // The healthy site has two new chapters, so its success below means real work and not just an
    // update without news.
    novels_[0].listed += 2;
    Serve(novels_[0]);
    c.breakSiteB();
    Recorder recorder;
    const LibraryUpdateResult result = Update(recorder);
    EXPECT_EQ(result.outcome, LibraryOutcome::kSomeFailed);
    EXPECT_EQ(result.novels[0].outcome, NovelOutcome::kUpdated);
    EXPECT_EQ(result.novels[0].novel.newAtLastUpdate, 2u);
    EXPECT_EQ(Book("甲"), NovelBeginning(novels_[0].novel, novels_[0].listed));
    EXPECT_EQ(result.novels[1].outcome, NovelOutcome::kUpdated);
    EXPECT_EQ(result.novels[2].outcome, NovelOutcome::kFailed);
    const NovelShortfall& why = result.novels[2].why;
    EXPECT_EQ(why.kind, c.why);
    EXPECT_EQ(why.list.kind, c.list);
    if (c.list == ListFailure::Kind::kPage) {
      EXPECT_EQ(why.list.page.kind, PageFailureKind::kConnect);
    }
    if (c.why == NovelShortfall::Kind::kSiteRules) {
      EXPECT_NE(why.detail.find("cannot be read"), std::string::npos) << why.detail;
    }
    if (c.why == NovelShortfall::Kind::kSiteFile) {
      EXPECT_EQ(why.file, library_->SiteFile(sites_[1]));
      if (c.line != 0) {
        EXPECT_EQ(why.line, c.line);
      }
    }
    ASSERT_EQ(result.sites.size(), 2u);
    // The order of the sites in the result is not relied on, so site B is looked up by its name.
    const SiteUpdate& b = result.sites[0].site == sites_[1] ? result.sites[0] : result.sites[1];
    EXPECT_TRUE(b.failed);
    EXPECT_EQ(b.why.kind, c.why);
    EXPECT_EQ(b.why.list.kind, c.list);
    EXPECT_EQ(b.fileFault.fault, c.fault);
    if (c.line != 0) {
      EXPECT_EQ(b.fileFault.line, c.line);
    }
    if (c.fault == SiteFileFault::kValueTooLong) {
      EXPECT_EQ(b.fileFault.key, "正文结束");
    }
    EXPECT_TRUE(recorder.sites.at(sites_[1]).failed);
    EXPECT_FALSE(recorder.sites.at(sites_[0]).failed);
    // The reason is also kept in the library, where it can be read after the update is gone. The
    // book stays as it was before the failure.
    EXPECT_EQ(library_->Find("丙")->shortfall.kind, c.why);
    EXPECT_EQ(library_->Find("丙")->shortfall.list.kind, c.list);
    EXPECT_EQ(Book("丙"), before);
  }
}

TEST_F(LibraryUpdateTest, ASecondUpdateIsTurnedAwayWhileOneRuns) {
  AddAll();
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false, secondDone = false;
  Recorder first;
  // The first update stops in its first event and so holds the update lock for as long as the test
  // needs. The wait lets go of the mutex, and later starts pass at once because secondDone stays
  // true. The limits of 20 seconds keep a failure from hanging the test.
  first.onStart = [&](const NovelKey&) {
    std::unique_lock<std::mutex> lock(mutex);
    running = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return secondDone; });
  };
  std::thread runner([&] { Update(first); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Only once the first update has reported a novel is it certain that it holds the lock;
    // starting the second one earlier could let it win.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return running; }));
  }
  Library other(library_->place());
  Recorder second;
  const std::atomic<bool> never{false};
  const LibraryUpdateResult turnedAway = UpdateLibrary(other, {}, fetch_, second, never);
  EXPECT_EQ(turnedAway.outcome, LibraryOutcome::kBusy);
  EXPECT_TRUE(turnedAway.unknownNames.empty());
  EXPECT_EQ(turnedAway.detail, "");
  // An update that is turned away still reports its end, and nothing else.
  EXPECT_EQ(second.events, (std::vector<std::string>{"over"}));
  const RemoveResult remove = RemoveNovel(other, "甲", false);
  EXPECT_EQ(remove.outcome, RemoveOutcome::kBusy);
  // Removing a novel takes the same lock as an update. The flag tells this case from one where the
  // novel's own chapter store is in use.
  EXPECT_FALSE(remove.storeBusy);
  {
    std::lock_guard<std::mutex> lock(mutex);
    secondDone = true;
    changed.notify_all();
  }
  runner.join();
  EXPECT_EQ(first.done.size(), 3u);
  Recorder later;
  // The lock is free again once the first update is over.
  EXPECT_EQ(Update(later).outcome, LibraryOutcome::kComplete);
}

TEST_F(LibraryUpdateTest, CancelledEverySiteStopsWithBooksThatBeginTheirNovels) {
  // One request at a time with a short interval leaves chapters still to be fetched when the flag
  // is set.
  AddAll({1, milliseconds(20)}, {1, milliseconds(20)});
  std::atomic<bool> cancel{false};
  Recorder recorder;
  recorder.onChapter = [&](const NovelKey& novel, const ChapterEvent& chapter) {
    if (novel.name == "甲" && chapter.place == 3) cancel = true;
  };
  const LibraryUpdateResult cut = Update(recorder, {}, &cancel);
  EXPECT_EQ(cut.outcome, LibraryOutcome::kInterrupted);
  EXPECT_EQ(cut.novels[0].outcome, NovelOutcome::kInterrupted);
  EXPECT_EQ(cut.novels[1].outcome, NovelOutcome::kNotRun);  // 乙 waits behind 甲
  // How far 丙 got on the other site depends on timing, so its outcome is not fixed; the loop
  // checks each novel by the outcome it had.
  for (const NovelUpdate& update : cut.novels) {
    const Followed& f = *std::find_if(novels_.begin(), novels_.end(),
                                      [&](const Followed& x) { return x.name == update.novel.name; });
    if (update.outcome == NovelOutcome::kNotRun) {
      // This was the first update, so a novel that did not run has no book at all, not an empty
      // one.
      EXPECT_FALSE(Exists(update.novel.output)) << f.name;
      continue;
    }
    // The book must hold exactly the chapters counted as written, from the first on and without a
    // gap or half a chapter at the end.
    const size_t written = update.result.written;
    EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, static_cast<int>(written))) << f.name;
  }
  // At least 3, not exactly 3: the flag is set from within an event, and a chapter already on its
  // way may still arrive.
  EXPECT_GE(cut.novels[0].result.written, 3u);
  Recorder rest;
  ASSERT_EQ(Update(rest).outcome, LibraryOutcome::kComplete);
  for (const Followed& f : novels_) EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, f.listed));
}

TEST_F(LibraryUpdateTest, RemoveKeepsTheBookAndTheStoreOnlyWhenAsked) {
  AddAll();
  Recorder recorder;
  ASSERT_EQ(Update(recorder).outcome, LibraryOutcome::kComplete);
  // The copies are made first, because the library no longer knows the paths once a novel is
  // removed.
  const Novel jia = *library_->Find("甲");
  const Novel yi = *library_->Find("乙");
  const RemoveResult removed = RemoveNovel(*library_, "甲", false);
  ASSERT_EQ(removed.outcome, RemoveOutcome::kRemoved) << removed.detail;
  EXPECT_TRUE(removed.storeDeleted);
  // The store is more than one file: SQLite keeps a log and shared memory beside the database, and
  // there is a lock file. One left behind would meet the next store at the same path.
  for (const char* suffix : {"", "-wal", "-shm", "-lock"}) {
    EXPECT_FALSE(Exists(jia.store + suffix)) << suffix;
  }
  EXPECT_TRUE(Exists(jia.output));
  const RemoveResult kept = RemoveNovel(*library_, "乙", true);
  ASSERT_EQ(kept.outcome, RemoveOutcome::kRemoved);
  EXPECT_FALSE(kept.storeDeleted);
  EXPECT_TRUE(Exists(yi.store));
  // The kept store does not keep the novel: a second removal finds no such name.
  EXPECT_EQ(RemoveNovel(*library_, "乙", false).outcome, RemoveOutcome::kUnknown);
  // A store that a run holds stays, and so does its novel.
  const Novel bing = *library_->Find("丙");
  {
    // Opening the store holds it as a running download would. Removal then has to fail as a whole,
    // since taking away the novel alone would leave its store without an owner.
    ChapterStore held(bing.store, bing.listAddress);
    const RemoveResult busy = RemoveNovel(*library_, "丙", false);
    EXPECT_EQ(busy.outcome, RemoveOutcome::kBusy);
    EXPECT_TRUE(busy.storeBusy);
    EXPECT_NE(busy.detail.find("is busy"), std::string::npos) << busy.detail;
  }
  EXPECT_TRUE(library_->Find("丙"));
  // The site's rules stay for the next novel of the site.
  EXPECT_TRUE(Exists(library_->SiteFile(sites_[0])));
  std::vector<std::string> names;
  for (const Novel& novel : library_->Novels()) names.push_back(novel.name);
  EXPECT_EQ(names, (std::vector<std::string>{"丙"}));
}

// A novel added to keep removed chapters keeps one its site removed in its
// book where it stood; a novel of the same site that did not ask loses it,
// and the site's rules stay as they were.
TEST_F(LibraryUpdateTest, ANovelAddedToKeepRemovedChaptersKeepsThemInItsBook) {
  for (const Followed& f : novels_) {
    AddRequest request;
    request.rulesFile = SetupIni(f);
    request.bookFolder = work_ + "/books";
    // The choice belongs to the novel, not to the site: 甲 and 乙 share a site and its rules but
    // differ here.
    request.keepRemoved = f.name == "甲";
    request.parallel = 2;
    request.interval = milliseconds(0);
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(AddNovel(*library_, request, fetch_, cancel).outcome, AddOutcome::kAdded);
  }
  EXPECT_TRUE(library_->Find("甲")->keepRemoved);
  EXPECT_FALSE(library_->Find("乙")->keepRemoved);
  const std::string siteRules = ReadFileBytes(library_->SiteFile(sites_[0]));
  Recorder recorder;
  ASSERT_EQ(Update(recorder).outcome, LibraryOutcome::kComplete);
  // Both lists of site A lose chapter 3.
  for (size_t i = 0; i < 2; ++i) {
    const Followed& f = novels_[i];
    const std::string path = roots_[0] + "/" + f.dir + "/index.html";
    std::string list = ReadFileBytes(path);
    // The link of chapter 3 is found in the page, and then its whole line is cut, from behind the
    // line break before it through the one after it. The other links stay as they were.
    const size_t link = list.find("/" + f.dir + "/3.html\"");
    ASSERT_NE(link, std::string::npos);
    const size_t start = list.rfind('\n', link) + 1;
    list.erase(start, list.find('\n', link) + 1 - start);
    WriteFileBytes(path, list);
  }
  Requests(0);
  ASSERT_EQ(Update(recorder).outcome, LibraryOutcome::kComplete);
  // A removed chapter must not cause another to be fetched again, although those after it have
  // moved up by one place in the list.
  EXPECT_EQ(Requests(0).size(), 2u);  // the two lists
  const NovelSite& jia = novels_[0].novel;
  const NovelSite& yi = novels_[1].novel;
  EXPECT_EQ(Book("甲"), NovelBeginning(jia, 10));
  // The expected book is put together from the beginnings of the novel: the first 2 chapters, and
  // then the first 6 with the length of the first 3 cut off, which leaves chapters 1, 2, 4, 5 and
  // 6.
  EXPECT_EQ(Book("乙"), NovelBeginning(yi, 2) + NovelBeginning(yi, 6).substr(
                                                   NovelBeginning(yi, 3).size()));
  EXPECT_EQ(ReadFileBytes(library_->SiteFile(sites_[0])), siteRules);
}

// An update whose results the library cannot record has not done its
// work: the novel fails, and the summary says why.
TEST_F(LibraryUpdateTest, AnUpdateThatCannotBeRecordedFailsTheNovel) {
  AddAll();
  Recorder recorder;
  // A second connection renames the table after the update has read its novels, so the failure
  // comes only when the result is recorded. Only 丙 is updated, so the hook runs once; a second run
  // would find no table to rename.
  recorder.onStart = [&](const NovelKey&) {
    SqliteDatabase other(library_->place().database);
    other.Execute("ALTER TABLE novel RENAME TO gone");
  };
  const LibraryUpdateResult result = Update(recorder, {"丙"});
  EXPECT_EQ(result.outcome, LibraryOutcome::kSomeFailed);
  ASSERT_EQ(result.novels.size(), 1u);
  EXPECT_EQ(result.novels[0].outcome, NovelOutcome::kFailed);
  // The flag stands apart from the reason, so a result that was not stored can be told from one
  // whose chapters could not be fetched.
  EXPECT_TRUE(result.novels[0].unrecorded);
  EXPECT_EQ(result.novels[0].why.kind, NovelShortfall::Kind::kNotRecorded);
  EXPECT_NE(result.novels[0].why.detail.find("no such table: novel"), std::string::npos)
      << result.novels[0].why.detail;
  // The book holds what the update fetched.
  EXPECT_EQ(ReadFileBytes(result.novels[0].novel.output),
            NovelBeginning(novels_[2].novel, novels_[2].listed));
  const UpdateSummary summary = SummarizeUpdate(result);
  // 丙 is the only novel of its site in this update, and the summary puts its failure under the
  // site, with the same reason.
  ASSERT_EQ(summary.failedSites.size(), 1u);
  EXPECT_EQ(summary.failedSites[0].why.kind, NovelShortfall::Kind::kNotRecorded);
}

}  // namespace
}  // namespace pagewick
