// The library's database and folders, without a network: what it keeps of
// novels and sites, what it refuses, two users at once, the update lock.
#include "library/library.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "base/failure.h"
#include "library/library_update.h"
#include "library/site_key.h"
#include "library/update_lock.h"
#include "library/novel_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "wrap/sqlite.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// Keeps the order the library returned, so comparing the result with a literal list checks the
// order as well as which novels are there.
std::vector<std::string> Names(const std::vector<Novel>& novels) {
  std::vector<std::string> names;
  for (const Novel& novel : novels) names.push_back(novel.name);
  return names;
}

// Gives the message of the Failure that the call threw, or an empty string when it returned
// normally. A test that expects a refusal text therefore also fails when nothing was refused. An
// exception of another type passes through and fails the test by itself.
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.message();
  }
  return "";
}

TEST(LibraryTest, KeepsNovelsInTheOrderAddedWithWhatTheirLastUpdateFound) {
  // The folders below the temporary one do not exist yet: a library has to open in a place whose
  // parents are still to be made.
  Library library(LibraryPlaceIn(MakeTempFolder() + "/new/folders"));
  EXPECT_TRUE(library.Novels().empty());
  library.Put(MakeNovel("乙", "http://b.example/2/"));
  Novel first = MakeNovel("甲", "https://a.example:8443/1/");
  first.format = BookFormat::kEpub;
  first.layout = TextLayout::kBook;
  first.convert = "s2t";
  first.keepRemoved = true;
  library.Put(first);
  library.Put(MakeNovel("丙", "http://b.example/3/"));
  EXPECT_EQ(Names(library.Novels()), (std::vector<std::string>{"乙", "甲", "丙"}));

  Novel found = library.Find("甲").value();
  EXPECT_EQ(found.site, "a.example:8443");
  EXPECT_EQ(found.format, BookFormat::kEpub);
  EXPECT_EQ(found.layout, TextLayout::kBook);
  EXPECT_EQ(found.convert, "s2t");
  EXPECT_TRUE(found.keepRemoved);
  EXPECT_EQ(found.output, "/books/甲.txt");
  // Zero in updated stands for a novel that no update has recorded yet, while added has its time
  // from the first Put.
  EXPECT_EQ(found.updated, 0);
  EXPECT_NE(found.added, 0);
  EXPECT_EQ(library.FindByList("http://b.example/3/").value().name, "丙");
  EXPECT_FALSE(library.Find("丁"));

  // Each field gets a value that differs from a new novel's, so one that the second Put resets
  // would show below. The numbers agree with each other: 40 listed, the one at place 40 failed, 39
  // chapters held.
  found.updated = 1700000000;
  found.listed = 40;
  found.chapters = 39;
  found.newAtLastUpdate = 3;
  found.failed = 1;
  found.placeholders = 2;
  found.shortfall.kind = NovelShortfall::Kind::kChaptersFailed;
  found.shortfall.places = {40};
  found.finished = true;
  found.quietUpdates = 4;
  library.Record(found);
  // Adding it again changes its book, not what its update found.
  Novel again = MakeNovel("甲", "https://a.example:8443/1/");
  // The other fields of this novel are those of a new one, and Put takes them over: the format
  // goes from kEpub back to kTxt and keepRemoved from true to false. What Record stored has to
  // survive the same call.
  again.output = "/elsewhere/甲.txt";
  library.Put(again);
  const Novel kept = library.Find("甲").value();
  EXPECT_EQ(kept.output, "/elsewhere/甲.txt");
  EXPECT_EQ(kept.format, BookFormat::kTxt);
  EXPECT_FALSE(kept.keepRemoved);
  EXPECT_EQ(kept.updated, 1700000000);
  EXPECT_EQ(kept.listed, 40u);
  EXPECT_EQ(kept.chapters, 39u);
  EXPECT_EQ(kept.newAtLastUpdate, 3u);
  EXPECT_EQ(kept.failed, 1u);
  EXPECT_EQ(kept.placeholders, 2u);
  EXPECT_EQ(kept.shortfall.kind, NovelShortfall::Kind::kChaptersFailed);
  EXPECT_EQ(kept.shortfall.places, (std::vector<size_t>{40}));
  EXPECT_TRUE(kept.finished);
  EXPECT_EQ(kept.quietUpdates, 4u);
  // Putting a known name again must not move it: 甲 stays second. Replacing its row by a new one
  // could put it last.
  EXPECT_EQ(Names(library.Novels()), (std::vector<std::string>{"乙", "甲", "丙"}));

  // A list address belongs to one novel. The name 丁 is free, but its address is that of 丙, so Put
  // refuses it and names the holder.
  EXPECT_EQ(MessageOf([&] { library.Put(MakeNovel("丁", "http://b.example/3/")); }),
            "http://b.example/3/ is already followed as \xB1\xFB");  // 丙 in GBK
  EXPECT_TRUE(library.Remove("乙"));
  EXPECT_FALSE(library.Remove("乙"));
  EXPECT_EQ(Names(library.Novels()), (std::vector<std::string>{"甲", "丙"}));
}

// A library written before a novel kept its last shortfall or its removed
// chapters gains both columns, and its novels read as they were.
TEST(LibraryTest, ALibraryOfEarlierColumnsOpensWithItsNovels) {
  const LibraryPlace place = LibraryPlaceIn(MakeTempFolder());
  {
    // The inner scope closes the statement and then the connection, so the library below opens a
    // file that nobody else holds.
    SqliteDatabase old(place.database);
    // The format number is 1, the same one the present library reads, although the table lacks
    // newer columns. The missing columns can thus not be told from the number.
    old.Execute(std::string(kFirstNovelTable) +
                "PRAGMA application_id=1347898434; PRAGMA user_version=1;");
    SqliteStatement insert = old.Prepare(
        "INSERT INTO novel(name, list, site, format, layout, convert, output, store, added,"
        " listed) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 5, 12)");
    const char* values[] = {"甲", "http://a.example/1/", "a.example", "txt", "window", "",
                            "/books/甲.txt", "/stores/甲.sqlite"};
    // SQLite counts parameters from 1, so values[0] goes to ?1 and values[7] to ?8. The last two
    // columns, added and listed, are the literals 5 and 12 in the statement; another value needs a
    // change to the array, the bound and the SQL.
    for (int i = 0; i < 8; ++i) insert.BindBlob(i + 1, values[i]);
    insert.Step();
  }
  Library library(place);
  const Novel found = library.Find("甲").value();
  // The old row keeps its 12, and the column it never had reads as false. Putting the novel back
  // with true and reading it again shows that the new column can be written too.
  EXPECT_EQ(found.listed, 12u);
  EXPECT_FALSE(found.keepRemoved);
  Novel kept = found;
  kept.keepRemoved = true;
  library.Put(kept);
  EXPECT_TRUE(library.Find("甲").value().keepRemoved);
}

TEST(LibraryTest, SitesAreTheSiteFilesAndTheSitesOfNovels) {
  const std::string folder = MakeTempFolder();
  Library library(LibraryPlaceIn(folder));
  library.Put(MakeNovel("甲", "http://b.example/1/"));
  library.Put(MakeNovel("乙", "http://127.0.0.1:8080/2/"));
  library.Put(MakeNovel("丙", "http://b.example/3/"));
  WriteFileBytes(library.SiteFile("b.example"), "[\xBD\xDA\xD7\xE0]\r\n\xC7\xEB\xC7\xF3\xBC\xE4\xB8\xF4=900\r\n");
  WriteFileBytes(library.SiteFile("left.example"), "");
  WriteFileBytes(folder + "/sites/notes.txt", "");
  EXPECT_EQ(library.SiteFile("127.0.0.1:8080"), folder + "/sites/127.0.0.1:8080.ini");
  const std::vector<SiteSummary> sites = library.Sites();
  ASSERT_EQ(sites.size(), 3u);
  EXPECT_EQ(sites[0].site, "127.0.0.1:8080");
  EXPECT_FALSE(sites[0].hasFile);
  EXPECT_EQ(sites[0].pacing, Pacing());
  EXPECT_EQ(sites[0].novels, (std::vector<std::string>{"乙"}));
  EXPECT_EQ(sites[1].site, "b.example");
  EXPECT_TRUE(sites[1].hasFile);
  // The file sets only the 900; the 2 is what a value that is not set falls back to.
  EXPECT_EQ(sites[1].pacing, (Pacing{2, milliseconds(900)}));
  EXPECT_EQ(sites[1].novels, (std::vector<std::string>{"甲", "丙"}));
  EXPECT_EQ(sites[2].site, "left.example");
  EXPECT_TRUE(sites[2].novels.empty());

  // A novel's rules come from its site's file, never from the defaults.
  const std::string missing = MessageOf([&] { library.RulesOf(library.Find("乙").value()); });
  // A search with rfind from position 0 can match only at the start, so this checks the prefix.
  // The reason after the colon is left open.
  EXPECT_EQ(missing.rfind("the rules of site 127.0.0.1:8080 (" + folder +
                              "/sites/127.0.0.1:8080.ini) cannot be read: ", 0),
            0u)
      << missing;
  // The rules are put together from two places: the pace from the site's file, the list address
  // and the name from the novel. The name comes out in GBK, as the rules hold it.
  const SerialRules rules = library.RulesOf(library.Find("丙").value());
  EXPECT_EQ(rules.site.listAddress, "http://b.example/3/");
  EXPECT_EQ(rules.site.novelName, "\xB1\xFB");
  EXPECT_EQ(rules.pacing.interval, milliseconds(900));
}

TEST(LibraryTest, AFileThatIsNoLibraryIsRefusedAndLeftAsItIs) {
  const std::string folder = MakeTempFolder();
  const LibraryPlace place = LibraryPlaceIn(folder);
  // The chapter stores that an emptied library is told by are looked for
  // in the user's state folder: one of this test's own, so that a store the
  // user or another run left there does not count.
  const char* stateHome = std::getenv("XDG_STATE_HOME");
  // The text is copied because the pointer from getenv need not stay valid once setenv changes the
  // variable.
  const std::optional<std::string> savedState =
      stateHome != nullptr ? std::optional<std::string>(stateHome) : std::nullopt;
  ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  // A destructor puts the variable back however the test ends, by an exception too; later tests in
  // this process would otherwise look in this test's folder. It refers to savedState, which is
  // declared before it and so outlives it.
  struct RestoreState {
    const std::optional<std::string>& saved;
    ~RestoreState() {
      if (saved) {
        ::setenv("XDG_STATE_HOME", saved->c_str(), 1);
      } else {
        ::unsetenv("XDG_STATE_HOME");
      }
    }
  } restoreState{savedState};
  struct {
    const char* what;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"not a database", [&] { WriteFileBytes(place.database, std::string(4096, 'x')); },
       "The library " + place.database + " is damaged (file is not a database). It was left as it is"},
      {"another program's database",
       [&] {
         SqliteDatabase other(place.database);
         other.Execute("CREATE TABLE mine(x)");
       },
       place.database + " is not a Pagewick library. It was left as it is"},
      {"a newer library",
       [&] {
         { Library library(place); }
         // The inner scope first makes a real library and closes it. Only its format number is
         // then raised, so nothing else can be the reason for the refusal.
         SqliteDatabase newer(place.database);
         newer.Execute("PRAGMA user_version=2");
       },
       "The library " + place.database +
           " was written by a newer Pagewick (format 2; this one reads 1). It was left as it is"},
      // A file that lost its contents beside the site files of its novels
      // is no new library.
      {"emptied beside site files",
       [&] {
         WriteFileBytes(place.sitesFolder + SiteFileName("www.example.com"), "");
         // SQLite takes a file of no bytes for a valid new database, so it would not report the
         // loss. The site file beside it is what gives the loss away.
         WriteFileBytes(place.database, "");
       },
       "The library " + place.database +
           " is an empty file, though site files stand beside it: it is damaged. It was left as "
           "it is; put a copy of it back, or move it away to start a new library"},
  };
  for (const auto& c : cases) {
    // The star stands outside the quotes so that the shell also finds the files SQLite keeps
    // beside the database; one left by the case before could be applied to the next file. Site
    // files are not cleared here, so a case placed after the last one would find that one's site
    // file.
    std::system(("rm -f '" + place.database + "'*").c_str());
    std::system(("mkdir -p '" + place.sitesFolder + "'").c_str());
    c.make();
    // The bytes are compared before and after the attempt, because a refusal must not repair,
    // convert or fill the file.
    const std::string before = ReadFileBytes(place.database);
    EXPECT_EQ(MessageOf([&] { Library library(place); }), c.message) << c.what;
    EXPECT_EQ(ReadFileBytes(place.database), before) << c.what;
  }
  // Without site files or stores beside it, an empty file is a new library.
  std::system(("rm -rf '" + place.sitesFolder + "' '" + place.database + "'*").c_str());
  WriteFileBytes(place.database, "");
  Library fresh(place);
  EXPECT_TRUE(fresh.Novels().empty());
}

TEST(LibraryTest, TwoUsersAtOnceEachSeeTheOthersWritesAndAWriterWaitsItsTurn) {
  const LibraryPlace place = LibraryPlaceIn(MakeTempFolder());
  // Two objects on one file, each opened by itself, stand for two programs that use the library at
  // once.
  Library shelf(place);
  Library companion(place);
  shelf.Put(MakeNovel("甲", "http://a.example/1/"));
  companion.Put(MakeNovel("乙", "http://a.example/2/"));
  EXPECT_EQ(Names(shelf.Novels()), (std::vector<std::string>{"甲", "乙"}));
  // Another program holds the write lock for a moment: the write waits for
  // it rather than fail, and a reader never waits.
  SqliteDatabase other(place.database);
  // IMMEDIATE takes the write lock at once; a plain BEGIN would take none before its first write,
  // and the Put below would have nothing to wait for.
  other.Execute("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(300));
    other.Execute("COMMIT");
  });
  EXPECT_EQ(Names(companion.Novels()), (std::vector<std::string>{"甲", "乙"}));
  const auto start = std::chrono::steady_clock::now();
  shelf.Put(MakeNovel("丙", "http://a.example/3/"));
  // The bound is 200 and not 300 because the thread's sleep began before the clock was read, and
  // the Novels call in between used some of it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(200));
  release.join();
  EXPECT_EQ(Names(companion.Novels()), (std::vector<std::string>{"甲", "乙", "丙"}));
}

TEST(LibraryTest, TheDataVersionTellsOfWritesByAnotherUserOnly) {
  const LibraryPlace place = LibraryPlaceIn(MakeTempFolder());
  Library shelf(place);
  Library companion(place);
  // The value has a meaning only against earlier ones from the same object, so the test compares
  // those of shelf with each other and asks whether they differ, not by how much.
  const int64_t first = shelf.DataVersion();
  EXPECT_EQ(shelf.DataVersion(), first);
  shelf.Put(MakeNovel("甲", "http://a.example/1/"));
  EXPECT_EQ(shelf.DataVersion(), first);
  companion.Put(MakeNovel("乙", "http://a.example/2/"));
  const int64_t second = shelf.DataVersion();
  EXPECT_NE(second, first);
  // Asking does not use the news up: the new value stays until the other user writes again.
  EXPECT_EQ(shelf.DataVersion(), second);
  Novel found = *companion.Find("甲");
  found.updated = 7;
  // Record counts as a write just as Put does, so a novel updated elsewhere is noticed as well as
  // one added.
  companion.Record(found);
  EXPECT_NE(shelf.DataVersion(), second);
}

TEST(LibraryTest, TheSummaryNamesNewChaptersFailedSitesAndShortfallsInOrder) {
  auto update = [](const std::string& name, const std::string& site, NovelOutcome outcome,
                   size_t fresh, NovelShortfall::Kind why = NovelShortfall::Kind::kNone,
                   std::vector<UpdateRemark> notes = {}) {
    NovelUpdate u;
    u.novel.name = name;
    u.novel.site = site;
    u.novel.newAtLastUpdate = fresh;
    u.outcome = outcome;
    u.why.kind = why;
    u.result.remarks = std::move(notes);
    return u;
  };
  LibraryUpdateResult result;
  result.outcome = LibraryOutcome::kInterrupted;
  using Why = NovelShortfall::Kind;
  // The seven novels cover the outcomes over three sites. Site b failed as a whole, so its novels
  // belong to the site's entry; site c lost its only novel but is not marked failed, so 丁 has to
  // appear by itself.
  result.novels = {update("甲", "a", NovelOutcome::kUpdated, 3, Why::kNone, {UpdateRemark{}}),
                   update("乙", "b", NovelOutcome::kFailed, 0, Why::kList),
                   update("丙", "a", NovelOutcome::kSomeFailed, 2, Why::kChaptersFailed),
                   update("丁", "c", NovelOutcome::kFailed, 0, Why::kListMisfit),
                   update("戊", "a", NovelOutcome::kInterrupted, 1),
                   update("己", "b", NovelOutcome::kNotRun, 5),
                   update("庚", "a", NovelOutcome::kUpdated, 0)};
  const auto site = [](const char* name, size_t novels, size_t failedNovels, bool failed,
                       Why why) {
    SiteUpdate update;
    update.site = name;
    update.novels = novels;
    update.failedNovels = failedNovels;
    update.failed = failed;
    update.why.kind = why;
    return update;
  };
  result.sites = {site("a", 4, 0, false, Why::kNone), site("b", 2, 2, true, Why::kList),
                  site("c", 1, 1, false, Why::kNone)};
  const UpdateSummary summary = SummarizeUpdate(result);
  EXPECT_EQ(summary.outcome, LibraryOutcome::kInterrupted);
  EXPECT_EQ(summary.novels, 7u);
  // With new chapters are 甲 with 3, 丙 with 2 and 戊 with 1, whether or not they were completed; 庚
  // had none. The 5 of 己 does not come from this update.
  ASSERT_EQ(summary.withNew.size(), 3u);  // not 己, which never ran
  EXPECT_EQ(summary.withNew[0].novel, "甲");
  EXPECT_EQ(summary.withNew[1].novel, "丙");
  EXPECT_EQ(summary.withNew[1].chapters, 2u);
  EXPECT_EQ(summary.withNew[2].novel, "戊");
  ASSERT_EQ(summary.failedSites.size(), 1u);
  EXPECT_EQ(summary.failedSites[0].site, "b");
  // 己 is listed with the failed site though it did not run, and it appears in notRun as well.
  EXPECT_EQ(summary.failedSites[0].novels, (std::vector<std::string>{"乙", "己"}));
  EXPECT_EQ(summary.failedSites[0].why.kind, Why::kList);
  using Kind = UpdateSummary::RemarkKind;
  // An updated novel can have a remark too: 甲 has a note. 戊 was interrupted, which puts it in cut
  // and not here.
  ASSERT_EQ(summary.remarks.size(), 3u);  // 乙 failed with its site
  EXPECT_EQ(summary.remarks[0].novel, "甲");
  EXPECT_EQ(summary.remarks[0].kind, Kind::kNote);
  EXPECT_EQ(summary.remarks[1].novel, "丙");
  EXPECT_EQ(summary.remarks[1].kind, Kind::kSomeFailed);
  EXPECT_EQ(summary.remarks[2].novel, "丁");
  EXPECT_EQ(summary.remarks[2].kind, Kind::kFailed);
  EXPECT_EQ(summary.remarks[1].why.kind, Why::kChaptersFailed);
  EXPECT_EQ(summary.remarks[2].why.kind, Why::kListMisfit);
  EXPECT_EQ(summary.cut, (std::vector<std::string>{"戊"}));
  EXPECT_EQ(summary.notRun, (std::vector<std::string>{"己"}));
}

// A library that cannot be opened refuses the update before any request,
// with the library's own text as the detail and nothing else to word.
TEST(LibraryTest, AnUpdateOfALibraryThatCannotBeOpenedIsRefusedWithItsText) {
  const LibraryPlace place = LibraryPlaceIn(MakeTempFolder());
  WriteFileBytes(place.database, "no database at all, but long enough to be read as one......");
  struct : LibraryListener {
    int done = 0;
    void Done(const LibraryUpdateResult&) override { ++done; }
  } listener;
  const std::atomic<bool> cancel{false};
  const LibraryUpdateResult result = UpdateLibraryAt(place, {"甲"}, FetchSettings(), listener, cancel);
  EXPECT_EQ(result.outcome, LibraryOutcome::kRefused);
  // Whether 甲 is in the library cannot be known when the library does not open, so it is not
  // reported as unknown.
  EXPECT_TRUE(result.unknownNames.empty());
  EXPECT_EQ(result.detail.rfind("The library " + place.database + " is damaged (", 0), 0u)
      << result.detail;
  EXPECT_TRUE(result.novels.empty());
  // Done comes exactly once even when the update is refused, so a listener can rely on it to learn
  // of the end.
  EXPECT_EQ(listener.done, 1);
  const UpdateSummary summary = SummarizeUpdate(result);
  EXPECT_EQ(summary.outcome, LibraryOutcome::kRefused);
  EXPECT_EQ(summary.detail, result.detail);
}

TEST(LibraryTest, OneUpdateLockAtATimeReleasedWithItsHolder) {
  const std::string path = MakeTempFolder() + "/library.lock";
  {
    UpdateLock first(path);
    EXPECT_TRUE(first.held());
    // The second lock is refused within the same process. A record lock that belongs to the
    // process would let it in, so the kind of lock matters here.
    UpdateLock second(path);
    EXPECT_FALSE(second.held());
  }
  UpdateLock again(path);
  EXPECT_TRUE(again.held());
  // A child process that holds it keeps it until it dies.
  const pid_t child = ::fork();
  if (child == 0) {
    // The child takes another path because again still holds the first one. It must leave by
    // _exit, so that it does not run the rest of the test program.
    UpdateLock held(path + ".child");
    ::sleep(30);
    ::_exit(held.held() ? 0 : 1);
  }
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
    if (!UpdateLock(path + ".child").held()) break;
  }
  EXPECT_FALSE(UpdateLock(path + ".child").held());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child was killed and waited for, so none of its own code released the lock: it went with
  // the process.
  EXPECT_TRUE(UpdateLock(path + ".child").held());
}

TEST(LibraryTest, TimesAreLocalWithTheirOffset) {
  const char* saved = std::getenv("TZ");
  // The value is copied before setenv can make the pointer stale. Later saved is only asked
  // whether it is null, which tells a variable that was not set from one set to nothing.
  const std::string before = saved != nullptr ? saved : "";
  struct {
    const char* zone;
    int64_t seconds;
    const char* text;
  } cases[] = {
      {"UTC", 0, "1970-01-01T00:00:00+00:00"},
      {"Asia/Shanghai", 1700000000, "2023-11-15T06:13:20+08:00"},
      {"America/St_Johns", 1700000000, "2023-11-14T18:43:20-03:30"},
  };
  // The moment 1700000000 is 22:13:20 UTC on 14 November 2023. Eight hours more make 06:13:20 on
  // the 15th, three and a half less make 18:43:20 on the 14th, so both the change of date and an
  // offset with minutes are covered. Each zone needs tzset after setenv to take effect.
  for (const auto& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    EXPECT_EQ(LocalIsoTime(c.seconds), c.text) << c.zone;
  }
  if (saved != nullptr) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace pagewick
