/*
 * Runs the chapter store against real SQLite files in a temporary folder that each fixture test
 * gets afresh, and checks what comes back byte for byte. Most tests store chapters in an inner
 * block, let the store close there, and judge through a second store, so that the answer comes
 * from the disk and not from memory. Older or broken files are made with plain SQL beside the
 * store, which has to happen while no store holds the file, since an open store keeps others out.
 * Locking and crash tests fork a second process and use pipes to fix the order of events. The last
 * tests cover how a list address becomes a file name and which folder holds it.
 */
#include "store/chapter_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "wrap/sqlite.h"
#include "support/file_size_limit.h"
#include "support/printable.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

// The list address ties a store to its novel: a file made for one address is refused when opened
// for another, so every reopening here must pass this same value.
const std::string kList = "http://127.0.0.1/book/";

// The fetch time is derived from the place, so a test can foretell it: place 7 gives 1700000007.
// The placeholder and lossy marks keep their defaults; a test that needs them sets them on the
// returned chapter.
StoredChapter MakeChapter(int64_t place, std::string address, std::string title,
                          std::string body, std::vector<std::string> pages = {}) {
  StoredChapter chapter;
  chapter.place = place;
  chapter.address = std::move(address);
  chapter.title = std::move(title);
  chapter.body = std::move(body);
  chapter.fetchedAt = 1700000000 + place;
  chapter.pages = std::move(pages);
  return chapter;
}

// The body of chapter i in the kill test: long enough to span pages of the
// database, different for every chapter.
std::string BodyOf(int i) {
  // Length and letter both follow from i, and the number at the end keeps two bodies apart when
  // letters repeat after 26. BodyOf(7) is 3007 times 'h' and then "7", 3008 bytes in all.
  return std::string(3000 + i % 500, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

class ChapterStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pagewick-store-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    path_ = folder_ + "novel.sqlite";
  }
  void TearDown() override {
    // Write permission is given back first, because rm cannot take entries out of a folder that
    // lacks it.
    std::system(("chmod -R u+w '" + folder_ + "'; rm -rf '" + folder_ + "'").c_str());
  }
  std::string Read(const std::string& path) const {
    return ReadFileBytes(path);
  }
  void Write(const std::string& path, const std::string& bytes) const {
    WriteFileBytes(path, bytes);
  }
  // The failure text of opening `path` for `list`, "<opened>" when it opens.
  static std::string OpenFailure(const std::string& path, const std::string& list) {
    // The store lives only inside the try block, so a successful open is closed again before
    // "<opened>" is returned. Handlers are tried in order, so the narrower busy case stands first,
    // and its prefix lets a test tell a held store from any other refusal.
    try {
      ChapterStore store(path, list);
    } catch (const ChapterStoreBusy& busy) {
      return "busy: " + busy.message();
    } catch (const Failure& failure) {
      return failure.message();
    }
    return "<opened>";
  }
  std::string folder_;
  std::string path_;
};

// A chapter is written as title, the bytes 0A 0D, then body, with nothing added between chapters.
// An empty title and body therefore still leave the two separator bytes.
TEST_F(ChapterStoreTest, NovelTextFollowsTheGivenListOrderByteForByte) {
  const std::string gbk_title = "\xB5\xDA\xD2\xBB\xD5\xC2";  // 第一章
  // The explicit length 6 keeps the zero byte and what follows it. The literal is split before the
  // c because a hex escape takes every hex digit after it and would read \x0Dc as one number.
  const std::string body_with_zero("a\0b\x0A\x0D" "c", 6);
  {
    ChapterStore store(path_, kList);
    store.Put(MakeChapter(1, "/1.html", gbk_title, body_with_zero));
    store.Put(MakeChapter(2, "/2.html", "", ""));
    store.Put(MakeChapter(3, "/3.html", "T3", "B3\x0A\x0D"));
  }
  ChapterStore store(path_, kList);
  // The asked list decides everything: an address given twice is written twice, and one that is
  // not stored adds nothing to the text but is reported. For /9, /3, /3, /0 the text is chapter 3
  // two times, and /9 and /0 are missing, in that order.
  struct {
    std::vector<std::string> list;
    std::string text;
    std::vector<std::string> missing;
  } cases[] = {
      {{"/1.html", "/2.html", "/3.html"},
       gbk_title + "\x0A\x0D" + body_with_zero + "\x0A\x0D" + "T3\x0A\x0D" "B3\x0A\x0D",
       {}},
      {{"/3.html", "/1.html"}, "T3\x0A\x0D" "B3\x0A\x0D" + gbk_title + "\x0A\x0D" + body_with_zero, {}},
      {{"/9.html", "/3.html", "/3.html", "/0.html"},
       "T3\x0A\x0D" "B3\x0A\x0D" "T3\x0A\x0D" "B3\x0A\x0D",
       {"/9.html", "/0.html"}},
      {{"/2.html"}, "\x0A\x0D", {}},
      {{}, "", {}},
  };
  for (const auto& c : cases) {
    // The text starts non-empty to prove that the call appends and does not clear what the caller
    // already has.
    std::string text = "kept";
    std::vector<std::string> missing;
    store.AppendNovelText(c.list, &text, &missing);
    EXPECT_EQ(Hex("kept" + c.text), Hex(text)) << testing::PrintToString(c.list);
    EXPECT_EQ(c.missing, missing) << testing::PrintToString(c.list);

    std::string visited;
    std::vector<std::string> missing_visits;
    // ForEach must agree with AppendNovelText on order, repeats and missing addresses, so
    // rebuilding the text from its visits has to give the same bytes.
    store.ForEach(c.list, [&](const StoredChapter& chapter) {
      visited += chapter.title + "\x0A\x0D" + chapter.body;
    }, &missing_visits);
    EXPECT_EQ(Hex(c.text), Hex(visited)) << testing::PrintToString(c.list);
    EXPECT_EQ(c.missing, missing_visits);
  }
}

// A new store takes pages of 16 KiB, so that a chapter's body of some
// kilobytes is one page, not a chain of small ones; a store made with other
// pages keeps them and everything in it.
TEST_F(ChapterStoreTest, ANewStoreHasLargePagesAndAnOldOneKeepsItsOwn) {
  const std::string body = BodyOf(7);
  struct {
    const char* name;
    // The order inside the statement matters: SQLite does not change the page size of a database
    // in WAL mode, and otherwise applies a new size only when VACUUM rebuilds the file. Hence the
    // journal mode goes first and VACUUM last.
    const char* remake;  // run on the closed store, "" for none
    int64_t pageSize;
  } cases[] = {
      {"new", "", 16384},
      {"made with 4 KiB pages", "PRAGMA journal_mode=DELETE; PRAGMA page_size=4096; VACUUM;", 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + c.name;
    {
      ChapterStore store(path, kList);
      store.Put(MakeChapter(1, "/1.html", "T1", body));
    }
    if (*c.remake != '\0') SqliteDatabase(path).Execute(c.remake);
    {
      ChapterStore store(path, kList);
      std::string text;
      store.AppendNovelText({"/1.html"}, &text, nullptr);
      EXPECT_EQ(text, "T1\x0A\x0D" + body);
    }
    // Asked after the second opening, so it also shows that opening a store with 4096-byte pages
    // does not rebuild it with 16384.
    EXPECT_EQ(SqliteDatabase(path).QueryInteger("PRAGMA page_size"), c.pageSize);
  }
}

TEST_F(ChapterStoreTest, KeepsEveryFieldAndThePagesOnlyWhenGiven) {
  {
    ChapterStore store(path_, kList);
    EXPECT_EQ("", store.Rules());
    // The rules are kept as bytes: B1 EA is not valid UTF-8, and the CR LF line ends must come
    // back unchanged.
    store.SaveRules("[rules]\r\nkey=\xB1\xEA\r\n");
    // The three pages cover a plain one, one that begins with a zero byte and an empty one. The
    // empty page still counts, so the list must come back with three entries.
    store.Put(MakeChapter(7, "/7.html", "T", "B", {"<p>1</p>", std::string("\0x", 2), ""}));
    store.Put(MakeChapter(8, "/8.html", "T8", "B8"));
  }
  ChapterStore store(path_, kList);
  EXPECT_EQ("[rules]\r\nkey=\xB1\xEA\r\n", store.Rules());
  EXPECT_EQ(2u, store.ChapterCount());

  StoredChapter chapter;
  ASSERT_TRUE(store.Get("/7.html", true, &chapter));
  EXPECT_EQ(7, chapter.place);
  EXPECT_EQ("/7.html", chapter.address);
  EXPECT_EQ("T", chapter.title);
  EXPECT_EQ("B", chapter.body);
  EXPECT_EQ(1700000007, chapter.fetchedAt);
  EXPECT_EQ((std::vector<std::string>{"<p>1</p>", std::string("\0x", 2), ""}), chapter.pages);
  // The chapter object still holds the three pages of the call before, so this also checks that
  // Get empties them when pages are not asked for.
  ASSERT_TRUE(store.Get("/7.html", false, &chapter));
  EXPECT_TRUE(chapter.pages.empty());
  EXPECT_FALSE(store.Get("/missing", true, &chapter));

  // A refetch without kept pages drops the old ones with the old text.
  store.Put(MakeChapter(3, "/7.html", "T'", "B'"));
  ASSERT_TRUE(store.Get("/7.html", true, &chapter));
  EXPECT_EQ(3, chapter.place);
  EXPECT_EQ("T'", chapter.title);
  EXPECT_EQ("B'", chapter.body);
  EXPECT_TRUE(chapter.pages.empty());
  // The address is what identifies a chapter. Storing /7.html with place 3 instead of 7 replaced
  // the old row, so the count stays at two.
  EXPECT_EQ(2u, store.ChapterCount());
}

// Marking for refetch makes a chapter count as missing from the list without removing its text,
// and the mark is kept in the file, so it outlives the store that set it.
TEST_F(ChapterStoreTest, RefetchMarksLastAcrossRunsUntilTheChapterIsPutAgain) {
  const std::vector<std::string> list = {"/1", "/2", "/3", "/2", "/4"};
  {
    ChapterStore store(path_, kList);
    for (int i = 1; i <= 3; ++i) {
      store.Put(MakeChapter(i, "/" + std::to_string(i), "T", "B" + std::to_string(i)));
    }
    EXPECT_EQ((std::vector<std::string>{"/4"}), store.MissingFrom(list));
    // The last three distinct addresses are /4, /2 and /3; /4 is not stored.
    EXPECT_EQ(2u, store.MarkLastForRefetch(list, 3));
    // The count covers chapters newly marked. /2 was marked by the call above and /nowhere is not
    // stored, so neither adds to it.
    EXPECT_EQ(0u, store.MarkForRefetch({"/2", "/nowhere"}));  // already marked
  }
  ChapterStore store(path_, kList);
  EXPECT_EQ((std::unordered_set<std::string>{"/1"}), store.CurrentAddresses());
  // Marked chapters and unstored ones come out together in list order. /2 stands twice in the list
  // but is named once, at its first position.
  EXPECT_EQ((std::vector<std::string>{"/2", "/3", "/4"}), store.MissingFrom(list));
  // The old text stays in the novel while the refetch is pending.
  std::string text;
  store.AppendNovelText({"/2"}, &text);
  EXPECT_EQ("T\x0A\x0D" "B2", text);

  store.Put(MakeChapter(2, "/2", "T", "new"));
  EXPECT_EQ((std::vector<std::string>{"/3", "/4"}), store.MissingFrom(list));
  EXPECT_EQ(1u, store.MarkForRefetch({"/1"}));
  EXPECT_EQ((std::vector<std::string>{"/1", "/3", "/4"}), store.MissingFrom(list));
  // A count of zero marks nothing, although the list has chapters that could be marked.
  EXPECT_EQ(0u, store.MarkLastForRefetch(list, 0));
}

// The refusal has to name the store and come back as the busy kind, both within one process and
// between two.
TEST_F(ChapterStoreTest, SecondOpenIsBusyInThisProcessAndInAnother) {
  const std::string busy = "busy: The chapter store " + path_ +
                           " is busy: another run is working on this novel";
  // The other process is forked before this one opens the store, so it
  // carries none of SQLite's state for the file and must meet the lock.
  int go[2];
  // The pipe holds the child back: its read blocks until the parent, with its own store open,
  // sends one byte.
  ASSERT_EQ(0, pipe(go));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    // The child reports by exit code: 0 for the expected busy text, 1 for anything else, 2 when
    // the go byte never came. _exit leaves at once, without running the exit handlers and buffered
    // output copied from the parent.
    _exit(OpenFailure(path_, kList) == busy ? 0 : 1);
  }
  {
    ChapterStore first(path_, kList);
    first.Put(MakeChapter(1, "/1", "T", "B"));
    // POSIX record locks do not conflict within one process, so a second opening here needs a
    // check of its own; it cannot be taken for granted from the two-process case.
    EXPECT_EQ(busy, OpenFailure(path_, kList));

    ASSERT_EQ(1, write(go[1], "g", 1));
    int status = 0;
    // The wait stays inside the block so that the first store is still open for the whole of the
    // child's attempt.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The refused opens changed nothing.
    first.Put(MakeChapter(2, "/2", "T", "B"));
  }
  close(go[0]);
  close(go[1]);
  ChapterStore again(path_, kList);
  EXPECT_EQ(2u, again.ChapterCount());
}

// A program of an earlier form holds its store with SQLite's exclusive
// locking and no lock file: each keeps the other out, at once.
TEST_F(ChapterStoreTest, AStoreHeldByAnEarlierProgramIsBusyAndTheOtherWayRound) {
  const std::string busy = "busy: The chapter store " + path_ +
                           " is busy: another run is working on this novel";
  {
    ChapterStore store(path_, kList);
    store.Put(MakeChapter(1, "/1", "T", "B"));
  }
  {
    SqliteDatabase earlier(path_);
    earlier.Execute("PRAGMA busy_timeout=0; PRAGMA locking_mode=EXCLUSIVE");
    // In exclusive locking mode SQLite takes its lock on the first access and then keeps it.
    // Without this read the earlier program would hold nothing and the store would open.
    EXPECT_EQ(1, earlier.QueryInteger("SELECT count(*) FROM chapter"));
    EXPECT_EQ(busy, OpenFailure(path_, kList));
  }
  ChapterStore store(path_, kList);
  SqliteDatabase earlier(path_);
  // With a busy timeout of 0 the query fails at once instead of waiting for the lock.
  earlier.Execute("PRAGMA busy_timeout=0; PRAGMA locking_mode=EXCLUSIVE");
  int code = 0;
  try {
    earlier.QueryInteger("SELECT count(*) FROM chapter");
  } catch (const SqliteError& error) {
    code = error.code();
  }
  EXPECT_EQ(code, SqliteError::kBusy);
  store.Put(MakeChapter(2, "/2", "T", "B"));
  EXPECT_EQ(2u, store.ChapterCount());
}

// Checkpoints beside the commits, or none: the log never holds much more
// than kLogPages pages, and it is gone once the store is closed.
TEST_F(ChapterStoreTest, TheLogStaysSmallWhileChaptersComeAndGoesWithTheStore) {
  // In SQLite's log each page follows a frame header of 24 bytes, so one 16 KiB page costs 16408
  // bytes there. The 2 MiB on top are the allowance for going past the page limit; a single
  // chapter of 400000 bytes needs about 25 pages.
  const uint64_t bound = uint64_t{ChapterStore::kLogPages} * (16384 + 24) + (uint64_t{2} << 20);
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "checkpointed beside" : "never checkpointed");
    const std::string path = folder_ + (beside ? "beside" : "alone");
    uint64_t largest = 0;
    {
      ChapterStore store(path, kList);
      for (int i = 1; i <= 120; ++i) {
        // 400 KB a chapter: 48 MB in all, three times the bound.
        store.Put(MakeChapter(i, "/" + std::to_string(i), "T", std::string(400000, 'a' + i % 26)));
        // Starting a checkpoint after every fifth chapter is one way to keep the log short; the
        // other round never asks for one, so there the store has to hold the bound by itself.
        if (beside && i % 5 == 0) store.StartCheckpoint();
        struct stat info;
        // A failed stat is passed over, as the log need not exist at every moment. The check below
        // that the largest size is above zero keeps the bound from passing merely because no log
        // was ever seen.
        if (stat((path + "-wal").c_str(), &info) == 0) {
          largest = std::max<uint64_t>(largest, static_cast<uint64_t>(info.st_size));
        }
      }
      EXPECT_EQ(120u, store.ChapterCount());
    }
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, bound);
    struct stat info;
    // SQLite removes both side files when the last connection closes in good order. They are
    // looked for before the store is opened again, since that may create them anew.
    EXPECT_NE(0, stat((path + "-wal").c_str(), &info));
    EXPECT_NE(0, stat((path + "-shm").c_str(), &info));
    ChapterStore again(path, kList);
    StoredChapter chapter;
    ASSERT_TRUE(again.Get("/77", false, &chapter));
    // 77 % 26 is 25, so the body is all 'z'. Comparing inside EXPECT_TRUE keeps a failure from
    // printing 400000 characters.
    EXPECT_TRUE(chapter.body == std::string(400000, 'a' + 77 % 26));
  }
}

// Each refused file must give its exact failure text and stay the same to the byte, because the
// text promises the user that it was left as it is.
TEST_F(ChapterStoreTest, RefusesForeignNewerAndDamagedStoresAndLeavesThemAsTheyAre) {
  // Opens or creates the file, runs the SQL and closes again on return, so nothing holds the file
  // when the store is tried on it.
  auto sqlite = [&](const std::string& name, const std::string& sql) {
    SqliteDatabase db(folder_ + name);
    db.Execute(sql);
  };
  { ChapterStore store(folder_ + "newer", kList); }
  // The version is raised to one above the format read here, 3, while the tables stay good, so
  // only the number can cause the refusal.
  sqlite("newer", "PRAGMA user_version=4");
  { ChapterStore store(folder_ + "no_table", kList); }
  sqlite("no_table", "DROP TABLE page");
  { ChapterStore store(folder_ + "no_novel", kList); }
  sqlite("no_novel", "DELETE FROM novel");
  { ChapterStore store(folder_ + "other_list", "http://127.0.0.1/other/"); }
  sqlite("foreign", "CREATE TABLE t(x); INSERT INTO t VALUES(1)");
  sqlite("unversioned", "PRAGMA application_id=1347898195");  // ours, no tables
  Write(folder_ + "text", "this is no database, only text, long enough to look like a header......"
                          "................................................................");
  {
    ChapterStore store(folder_ + "cut", kList);
    for (int i = 0; i < 50; ++i) store.Put(MakeChapter(i, std::to_string(i), "T", BodyOf(i)));
  }
  const std::string cut = Read(folder_ + "cut");
  // The first 100 bytes are SQLite's file header. Leaving them whole while the rest is overwritten
  // makes a file that still passes for a database and is found malformed only when its pages are
  // read; the plain text file fails earlier, as no database at all.
  Write(folder_ + "cut", cut.substr(0, 100) + std::string(cut.size() - 100, '\xEE'));

  // Starts with the bracket that closes the reason opened in each "is damaged (" text.
  const std::string afresh = "). It was left as it is; move it away to start afresh";
  struct {
    const char* name;
    std::string failure;
  } cases[] = {
      {"newer", "The chapter store " + folder_ +
                    "newer was written by a newer Pagewick (format 4; this one reads 3). "
                    "It was left as it is"},
      {"no_table", "The chapter store " + folder_ + "no_table is damaged (no such table: page" + afresh},
      {"no_novel", "The chapter store " + folder_ + "no_novel is damaged (no novel record" + afresh},
      {"other_list", "The chapter store " + folder_ +
                         "other_list belongs to another novel (list address http://127.0.0.1/other/)"},
      {"foreign", folder_ + "foreign is not a Pagewick chapter store. It was left as it is"},
      {"unversioned", "The chapter store " + folder_ + "unversioned is damaged (no format version" + afresh},
      {"text", "The chapter store " + folder_ + "text is damaged (file is not a database" + afresh},
      {"cut", "The chapter store " + folder_ + "cut is damaged (database disk image is malformed" + afresh},
  };
  for (const auto& c : cases) {
    const std::string path = folder_ + c.name;
    const std::string before = Read(path);
    EXPECT_EQ(c.failure, OpenFailure(path, kList)) << c.name;
    EXPECT_TRUE(before == Read(path)) << c.name << " was changed";
    struct stat info;
    // A leftover log beside the file would show that the refused opening had begun to use it.
    EXPECT_NE(0, stat((path + "-wal").c_str(), &info)) << c.name << " got a log";
  }
}

// A store of format 1 kept its text in the form of the run that wrote it:
// GB18030 text becomes lossless GBK, GBK text stays and is marked lossy,
// and the rules lose their "form" line, so the rules compare as before.
TEST_F(ChapterStoreTest, BringsOverFormat1Stores) {
  const std::string emoji = "\xE7\xAC\xAC\xF0\x9F\x98\x80";  // 第😀 in UTF-8
  // The form goes into the rules line of the old store and decides how its text is read. For
  // "gb18030" the bytes are converted; for "gbk" they come back the same and only the lossy mark
  // is added, because a character already turned into '?' cannot be recovered.
  struct {
    const char* form;
    std::string title;     // as format 1 stored it
    std::string expected;  // as lossless GBK
    bool lossy;
  } cases[] = {
      {"gb18030", Utf8ToGb18030(emoji), Utf8ToLosslessGbk(emoji), false},
      {"gbk", "\xB5\xDA?", "\xB5\xDA?", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string path = folder_ + c.form;
    {
      SqliteDatabase db(path);
      // The old tables are spelled out here so that a later change to the store's own layout
      // cannot alter what this test starts from. They have no lossy or placeholder column and no
      // setting table; opening the store has to cope with that.
      db.Execute(
          "CREATE TABLE novel(list_address BLOB NOT NULL, rules BLOB NOT NULL);"
          "CREATE TABLE chapter(id INTEGER PRIMARY KEY, address BLOB NOT NULL UNIQUE,"
          " place INTEGER NOT NULL, title BLOB NOT NULL, body BLOB NOT NULL,"
          " fetched_at INTEGER NOT NULL, refetch INTEGER NOT NULL DEFAULT 0);"
          "CREATE TABLE page(chapter INTEGER NOT NULL, number INTEGER NOT NULL,"
          " content BLOB NOT NULL, PRIMARY KEY(chapter, number)) WITHOUT ROWID;"
          "PRAGMA application_id=1347898195; PRAGMA user_version=1;");
      SqliteStatement novel = db.Prepare("INSERT INTO novel VALUES(?1, ?2)");
      novel.BindBlob(1, kList);
      novel.BindBlob(2, std::string("form=") + c.form + "\nline break=<br>\n");
      novel.Step();
      // One value serves as title and body through ?1, while the address is ?2, so the binding
      // numbers do not follow the column order.
      SqliteStatement chapter =
          db.Prepare("INSERT INTO chapter(address, place, title, body, fetched_at)"
                     " VALUES(?2, 1, ?1, ?1, 5)");
      chapter.BindBlob(1, c.title);
      chapter.BindBlob(2, "/1");
      chapter.Step();
      // The page belongs to chapter 1: the first row put into an empty table with an integer
      // primary key gets the id 1.
      SqliteStatement page = db.Prepare("INSERT INTO page VALUES(1, 1, ?1)");
      page.BindBlob(1, c.title);
      page.Step();
    }
    ChapterStore store(path, kList);
    EXPECT_EQ(store.Rules(), "line break=<br>\n");
    StoredChapter chapter;
    ASSERT_TRUE(store.Get("/1", true, &chapter));
    EXPECT_EQ(Hex(chapter.title), Hex(c.expected));
    EXPECT_EQ(Hex(chapter.body), Hex(c.expected));
    ASSERT_EQ(chapter.pages.size(), 1u);
    EXPECT_EQ(Hex(chapter.pages[0]), Hex(c.expected));
    EXPECT_EQ(chapter.lossy, c.lossy);
    // The count covers the addresses asked for, and falls back to 0 below once the chapter is
    // stored again with text known to be whole.
    EXPECT_EQ(store.LossyCount({"/1"}), c.lossy ? 1u : 0u);
    // A chapter stored again is whole.
    store.Put(MakeChapter(1, "/1", "t", "b"));
    EXPECT_EQ(store.LossyCount({"/1"}), 0u);
  }
}

// A store of format 2 read every lead byte, digit, lead byte, digit as a
// code, a GBK page's own bytes too: its text comes over in today's form,
// and the chapters that held such a code are fetched again.
TEST_F(ChapterStoreTest, BringsOverFormat2StoresAndRefetchesCodedChapters) {
  struct {
    const char* address;
    std::string stored;    // as format 2 kept title, body and page
    std::string expected;  // today's form
    bool refetch;
  } cases[] = {
      // 😀 as format 2's code: the character stays, the chapter is refetched.
      {"/emoji", "\xBC\xD7\x8B\x31\xFE\x32", "\xBC\xD7" + Utf8ToLosslessGbk("\xF0\x9F\x98\x80"),
       true},
      // A GBK page's GB18030 bytes that format 2 read as U+0020: read so
      // until the chapter comes again.
      {"/gb18030", "\xBC\xD7\x81\x30\x84\x32", "\xBC\xD7\x86\x30\x89\x32", true},
      // A lead byte and a digit alone were the page's bytes, and stay them.
      {"/pair", "\xB0" "1x", WindowBytesToLossless("\xB0" "1x"), false},
      {"/plain", "\xBC\xD7?<b>", "\xBC\xD7?<b>", false},
      // An address is the request's bytes, and stays them.
      {"/2\x94\x39\xFC\x36.html", "t", "t", false},
  };
  {
    // The rows are first made through the store to get real chapters with one page each. Their
    // bytes are then overwritten with SQL and the version is set back to 2, since Put would give
    // text in today's form. All of them share place 1, which is allowed: only addresses have to
    // differ.
    ChapterStore store(path_, kList);
    StoredChapter chapter = MakeChapter(1, "/x", "t", "b");
    chapter.pages = {"p"};
    for (const auto& c : cases) {
      chapter.address = c.address;
      store.Put(chapter);
    }
  }
  {
    SqliteDatabase db(path_);
    SqliteStatement chapter =
        db.Prepare("UPDATE chapter SET title = ?2, body = ?2 WHERE address = ?1");
    SqliteStatement page = db.Prepare(
        "UPDATE page SET content = ?2 WHERE chapter = (SELECT id FROM chapter WHERE address = ?1)");
    for (const auto& c : cases) {
      // Both statements take the address as ?1 and the text as ?2, so one loop can fill them.
      for (SqliteStatement* update : {&chapter, &page}) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        update->Reset();
        update->BindBlob(1, c.address);
        update->BindBlob(2, c.stored);
        update->Step();
      }
    }
    db.Execute("PRAGMA user_version=2");
  }
  {
    ChapterStore store(path_, kList);
    // Two of the cases, /emoji and /gb18030, have refetch set; the others must come over without
    // being counted.
    EXPECT_EQ(store.RereadCount(), 2u);
    const std::unordered_set<std::string> current = store.CurrentAddresses();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.address);
      StoredChapter chapter;
      ASSERT_TRUE(store.Get(c.address, true, &chapter));
      EXPECT_EQ(Hex(chapter.title), Hex(c.expected));
      EXPECT_EQ(Hex(chapter.body), Hex(c.expected));
      ASSERT_EQ(chapter.pages.size(), 1u);
      EXPECT_EQ(Hex(chapter.pages[0]), Hex(c.expected));
      // CurrentAddresses leaves out chapters marked for refetch, so being absent from it while Get
      // still finds the text is how the mark shows.
      EXPECT_EQ(current.count(c.address) == 0, c.refetch);
    }
  }
  // Opened again, it is of today's format: nothing more to bring over, and
  // the marks stay until the chapters are stored again.
  ChapterStore store(path_, kList);
  EXPECT_EQ(store.RereadCount(), 0u);
  EXPECT_EQ(store.CurrentAddresses().count("/emoji"), 0u);
}

// A chapter that left the list keeps its place and its neighbours, also in
// a store made before they were kept, and a neighbour is followed to its
// new address; storing the chapter again ends the mark.
TEST_F(ChapterStoreTest, ChaptersThatLeftTheListKeepTheirNeighbours) {
  {
    SqliteDatabase db(path_);
    // A format 3 store whose tables have no room for neighbours. The version number alone does not
    // tell it from a newer one, so the store must open it and still be able to keep the marks.
    db.Execute(
        "CREATE TABLE novel(list_address BLOB NOT NULL, rules BLOB NOT NULL);"
        "CREATE TABLE chapter(id INTEGER PRIMARY KEY, address BLOB NOT NULL UNIQUE,"
        " place INTEGER NOT NULL, title BLOB NOT NULL, body BLOB NOT NULL,"
        " fetched_at INTEGER NOT NULL, refetch INTEGER NOT NULL DEFAULT 0,"
        " placeholder INTEGER NOT NULL DEFAULT 0, lossy INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE page(chapter INTEGER NOT NULL, number INTEGER NOT NULL,"
        " content BLOB NOT NULL, PRIMARY KEY(chapter, number)) WITHOUT ROWID;"
        "CREATE TABLE setting(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
        "PRAGMA application_id=1347898195; PRAGMA user_version=3;");
    SqliteStatement novel = db.Prepare("INSERT INTO novel VALUES(?1, '')");
    novel.BindBlob(1, kList);
    novel.Step();
    SqliteStatement chapter = db.Prepare(
        "INSERT INTO chapter(address, place, title, body, fetched_at) VALUES(?1, 1, ?2, ?2, 5)");
    for (const char* address : {"/1", "/2", "/3"}) {
      chapter.Reset();
      chapter.BindBlob(1, address);
      chapter.BindBlob(2, std::string("b") + address);
      chapter.Step();
    }
  }
  ChapterStore store(path_, kList);
  StoredChapter kept;
  ASSERT_TRUE(store.Get("/2", false, &kept));
  EXPECT_EQ(kept.body, "b/2");
  EXPECT_TRUE(store.LeftChapters().empty());
  // Each entry gives address, place, the chapter before it and the chapter after it. /unknown is
  // not stored and gets no mark; /gone is not stored either, so as a neighbour of /3 it comes back
  // empty.
  store.MarkLeft({{"/2", 7, "/1", "/3"}, {"/unknown", 8, "/2", ""}, {"/3", 9, "/2", "/gone"}});
  // A second mark keeps the first.
  store.MarkLeft({{"/2", 1, "", ""}});
  EXPECT_EQ(store.MoveChapters({{"/1", "/101"}}), 1u);
  auto described = [&] {
    std::string text;
    for (const LeftChapter& c : store.LeftChapters()) {
      text += c.address + "@" + std::to_string(c.place) + ":" + c.after + "-" + c.before + " ";
    }
    return text;
  };
  // /2 keeps place 7 from the first mark, not 1 from the second, and its neighbour /1 is now named
  // /101 after the move. /3 has place 9, follows /2 and has nothing after it.
  EXPECT_EQ(described(), "/2@7:/101-/3 /3@9:/2- ");
  store.UnmarkLeft({"/3"});
  EXPECT_EQ(described(), "/2@7:/101-/3 ");
  // Storing /2 again means it is back in the list, so its mark goes without a call to UnmarkLeft.
  store.Put(MakeChapter(2, "/2", "t2", "b2"));
  EXPECT_EQ(described(), "");
}

// The placeholder mark travels with the chapter in Put and can also be changed alone with
// SetPlaceholder, which leaves the text as it is.
TEST_F(ChapterStoreTest, PlaceholdersAreMarkedUntilTheirTextIsReplaced) {
  ChapterStore store(path_, kList);
  StoredChapter waiting = MakeChapter(2, "/2", "t", "soon");
  waiting.placeholder = true;
  store.Put(MakeChapter(1, "/1", "t", "b"));
  store.Put(waiting);
  store.Put(MakeChapter(3, "/3", "t", "b"));
  // /2 is asked for twice and reported once.
  EXPECT_EQ(store.PlaceholdersOf({"/3", "/2", "/1", "/2"}), std::vector<std::string>{"/2"});
  store.SetPlaceholder("/3", true);
  EXPECT_EQ(store.PlaceholdersOf({"/1", "/2", "/3"}), (std::vector<std::string>{"/2", "/3"}));
  // MakeChapter leaves the placeholder mark off, so this Put clears it together with the old text;
  // /3 keeps the mark it was given by hand.
  store.Put(MakeChapter(2, "/2", "t", "the real text"));
  EXPECT_EQ(store.PlaceholdersOf({"/1", "/2", "/3"}), std::vector<std::string>{"/3"});
  EXPECT_EQ(store.HeldAmong({"/1", "/4"}), std::unordered_set<std::string>{"/1"});
  // A setting that was never saved reads as empty text, not as a failure, and saving a key again
  // replaces its value.
  EXPECT_EQ(store.Setting("cleanup"), "");
  store.SetSetting("cleanup", "a=1\n");
  store.SetSetting("cleanup", "a=2\n");
  EXPECT_EQ(store.Setting("cleanup"), "a=2\n");
}

// A limit on file size stands in for the full disk. The failed Put must leave no half-stored
// chapter, and the same store object must go on working.
TEST_F(ChapterStoreTest, AFullDiskFailsThePutAndKeepsTheChaptersBefore) {
  ChapterStore store(path_, kList);
  store.Put(MakeChapter(1, "/1", "T", "B"));
  std::string failure;
  {
    FileSizeLimit limit(64 * 1024);
    try {
      // The body is 1 MiB against a limit of 64 KiB, so the write cannot fit whichever file it
      // goes to first.
      store.Put(MakeChapter(2, "/2", "T", std::string(1 << 20, 'x')));
    } catch (const Failure& error) {
      failure = error.message();
    }
  }
  // Only the beginning is compared, since the reason after the colon comes from below the store;
  // the whole text is printed when the check fails.
  EXPECT_EQ(0u, failure.find("Cannot use the chapter store " + path_ + ": ")) << failure;
  EXPECT_EQ((std::vector<std::string>{"/2"}), store.MissingFrom({"/1", "/2"}));
  store.Put(MakeChapter(3, "/3", "T", "B3"));
  std::string text;
  store.AppendNovelText({"/1", "/3"}, &text);
  EXPECT_EQ("T\x0A\x0D" "BT\x0A\x0D" "B3", text);
}

// A writer killed with SIGKILL at different moments: every chapter whose
// Put() had returned is there afterwards, byte for byte, and the store
// takes new chapters again.
TEST_F(ChapterStoreTest, AKilledWriterLosesNoStoredChapter) {
  // Three moments: right after the first chapter, after a few dozen and after some hundred, when
  // the log has been through far more commits.
  for (int kill_after : {1, 37, 400}) {
    SCOPED_TRACE(kill_after);
    const std::string path = folder_ + "killed" + std::to_string(kill_after);
    int pipe_ends[2];
    ASSERT_EQ(0, pipe(pipe_ends));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_ends[0]);
      try {
        ChapterStore store(path, kList);
        store.SaveRules("rules");
        for (int i = 1;; ++i) {
          // The page is the next chapter's body, so a page mixed up with its own chapter's body
          // would be noticed.
          store.Put(MakeChapter(i, "/" + std::to_string(i), "T" + std::to_string(i),
                                BodyOf(i), {BodyOf(i + 1)}));
          // The number goes out only after Put has returned, so every number the parent reads
          // stands for a chapter the store has promised to keep.
          if (write(pipe_ends[1], &i, sizeof i) != sizeof i) _exit(1);
        }
      } catch (...) {
        _exit(2);
      }
    }
    // The parent must give up its own writing end, or the draining read after the kill would never
    // meet the end of the pipe and the test would hang.
    close(pipe_ends[1]);
    int stored = 0;
    int number = 0;
    while (stored < kill_after && read(pipe_ends[0], &number, sizeof number) == sizeof number) {
      stored = number;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Chapters may have been stored after the last one read from the pipe.
    while (read(pipe_ends[0], &number, sizeof number) == sizeof number) stored = number;
    close(pipe_ends[0]);
    // The child loops without end, so anything but death by signal means that it left early
    // through one of its _exit calls.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(stored, kill_after);

    // The writer had no chance to close its store. That this opens at all shows that a dead
    // process leaves no lasting busy state behind.
    ChapterStore store(path, kList);
    EXPECT_EQ("rules", store.Rules());
    // At least, not exactly: the kill can fall after a chapter was stored and before its number
    // reached the pipe.
    EXPECT_LE(static_cast<size_t>(stored), store.ChapterCount());
    std::vector<std::string> list;
    std::string expected;
    for (int i = 1; i <= stored; ++i) {
      list.push_back("/" + std::to_string(i));
      expected += "T" + std::to_string(i) + "\x0A\x0D" + BodyOf(i);
    }
    std::string text;
    std::vector<std::string> missing;
    store.AppendNovelText(list, &text, &missing);
    EXPECT_TRUE(missing.empty()) << missing.size();
    EXPECT_TRUE(expected == text);
    StoredChapter chapter;
    ASSERT_TRUE(store.Get("/" + std::to_string(stored), true, &chapter));
    EXPECT_EQ(std::vector<std::string>{BodyOf(stored + 1)}, chapter.pages);
    store.Put(MakeChapter(0, "/after", "T", "B"));
  }
}

// The fixed names pin the hash. With another one, existing stores would no longer be found under
// their list address.
TEST(ChapterStorePlace, FileNameIsAHashOfTheListAddress) {
  struct {
    std::string address;
    std::string name;
  } cases[] = {
      {"", "novel-cbf29ce484222325.sqlite"},
      {"a", "novel-af63dc4c8601ec8c.sqlite"},
      {"foobar", "novel-85944171f73967e8.sqlite"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, ChapterStoreFileName(c.address)) << c.address;
  for (const std::string& hostile :
       {std::string("../../etc/passwd"), std::string("/\0\n\\ *?", 7), std::string(5000, '/')}) {
    const std::string name = ChapterStoreFileName(hostile);
    // Slashes, zero bytes, wildcards and great length in the address must not reach the name. It
    // always has 29 characters: 6 for "novel-", 16 hex digits and 7 for ".sqlite".
    EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdefnovel-.sqit"))
        << Hex(hostile);
    EXPECT_EQ(29u, name.size());
  }
  EXPECT_NE(ChapterStoreFileName("http://a/1/"), ChapterStoreFileName("http://a/2/"));
}

// Restores one environment variable when the scope ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Unset and set to empty are different states, so whether the variable existed is kept apart
    // from its value. The value is copied because the pointer from getenv may not survive the
    // setenv below.
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the scope; the uses here pass literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// An absolute XDG_STATE_HOME wins. A relative, empty or unset one is passed over for .local/state
// under HOME, and extra slashes at the end do not show in the result.
TEST_F(ChapterStoreTest, DefaultPlaceFollowsXdgStateHomeThenHome) {
  const std::string name = ChapterStoreFileName(kList);
  struct {
    const char* state;
    const char* home;
    std::string folder;
  } cases[] = {
      {"STATE", "HOME", folder_ + "state/pagewick/"},
      {"STATE//", "HOME", folder_ + "state/pagewick/"},
      {"relative/state", "HOME", folder_ + "home/.local/state/pagewick/"},
      {"", "HOME", folder_ + "home/.local/state/pagewick/"},
      {nullptr, "HOME/", folder_ + "home/.local/state/pagewick/"},
  };
  for (const auto& c : cases) {
    // The table writes STATE and HOME for folders under the test's own one. A value that starts
    // with such a word has it replaced and keeps the rest, so "STATE//" becomes the state folder
    // followed by both slashes, while "relative/state" stays as it is.
    auto expand = [&](const char* value) -> std::string {
      std::string text = value;
      if (text.rfind("STATE", 0) == 0) text = folder_ + "state" + text.substr(5);
      if (text.rfind("HOME", 0) == 0) text = folder_ + "home" + text.substr(4);
      return text;
    };
    const std::string state = c.state ? expand(c.state) : "";
    const std::string home = expand(c.home);
    // A null pointer really unsets the variable, while "" sets it to nothing; both cases have to
    // lead to HOME.
    ScopedEnv state_env("XDG_STATE_HOME", c.state ? state.c_str() : nullptr);
    ScopedEnv home_env("HOME", home.c_str());
    EXPECT_EQ(c.folder, DefaultChapterStoreFolder()) << (c.state ? c.state : "unset");
    EXPECT_EQ(c.folder + name, DefaultChapterStorePath(kList));
    struct stat info;
    ASSERT_EQ(0, stat(c.folder.c_str(), &info));
    // Asking for the default folder also creates it, parents included, and it must be open to its
    // owner alone.
    EXPECT_EQ(0700u, info.st_mode & 0777);
    ChapterStore store(DefaultChapterStorePath(kList), kList);
  }

  // A plain file stands where a folder is needed, so creation has to fail, and the failure names
  // that file and not the deeper path asked for.
  Write(folder_ + "file", "x");
  ScopedEnv state_env("XDG_STATE_HOME", (folder_ + "file/deeper").c_str());
  std::string failure;
  try {
    DefaultChapterStorePath(kList);
  } catch (const Failure& error) {
    failure = error.message();
  }
  EXPECT_EQ("Cannot create the folder " + folder_ + "file: Not a directory", failure);
}

}  // namespace
}  // namespace pagewick
