// pagewick-cli download with its chapter store against a private nginx: what
// the summary says, a run killed with SIGKILL resumes, a busy store is
// refused with its exit code, a book is named after its format. Pages
// fetched are counted from nginx's access log.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/site_setup.h"
#include "support/tls_nginx.h"
#include "download/store_worker.h"
#include "store/chapter_store.h"
#include "support/epubcheck.h"
#include "support/novel_site.h"

namespace pagewick {
namespace {

class FollowSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    // Serve writes book/index.html below root_, so the folder has to exist before the first call.
    ASSERT_EQ(::system(("mkdir -p " + root_ + "/book").c_str()), 0);
    nginx_ = std::make_unique<TlsNginx>(root_);
    work_ = MakeTempFolder();
    state_ = work_ + "/novel.sqlite";
    // The rules need the server's address and can only be written once it has been started.
    WriteSetupIni(work_, GbkSiteRules(nginx_->HttpsUrl(""), nginx_->HttpsUrl("/book/index.html")));
    TakeRequests();
  }

  // Puts the list page and every chapter page of `site` in the served folder.
  void Serve(const NovelSite& site, const std::string& listPage) {
    WriteFile(root_ + "/book/index.html", listPage);
    for (const NovelChapter& chapter : site.chapters) WriteFile(root_ + chapter.path, chapter.page);
  }

  CliRun Download(std::vector<std::string> extra = {},
                  const std::function<void(pid_t, const std::string&)>& watch = {}) {
    // --cacert lets the program accept the private server's certificate, and --json gives the
    // event lines that DoneEvent reads. Options in `extra` come last. A test that wants the plain
    // summary builds its own arguments.
    std::vector<std::string> args = {"download", "--rules", work_ + "/setup.ini", "-o", "n.txt",
                                     "--state", state_, "--cacert", nginx_->caFile(), "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args, work_, std::chrono::seconds(60), watch);
  }

  // The pages requested since the last call: list pages and chapter pages.
  struct Requests {
    int list = 0;
    int chapters = 0;
  };
  // Reads only what was appended to the log since logSeen_: with 400 bytes seen and 520 there now,
  // the last 120 are counted. A line that is not the list page counts as a chapter, so a request
  // for some other address raises that number.
  Requests TakeRequests() {
    const std::string log = nginx_->AccessLog();
    std::istringstream lines(log.substr(logSeen_));
    // Taken from the copy just counted. Reading the log a second time here could skip a line
    // written in between.
    logSeen_ = log.size();
    Requests requests;
    std::string line;
    while (std::getline(lines, line)) {
      (line.rfind("/book/index.html ", 0) == 0 ? requests.list : requests.chapters) += 1;
    }
    return requests;
  }

  static nlohmann::json DoneEvent(const CliRun& run) {
    // The last line of the output.
    const size_t end = run.out.find_last_not_of('\n');
    if (end == std::string::npos) return nlohmann::json::object();
    const size_t begin = run.out.rfind('\n', end);
    // With one line of output there is no earlier newline and the event starts at 0. For
    // "a\nbc\n", end is 3, begin is 1, and the two bytes from 2 on are parsed.
    const size_t from = begin == std::string::npos ? 0 : begin + 1;
    const nlohmann::json event = nlohmann::json::parse(run.out.substr(from, end + 1 - from));
    EXPECT_EQ(event["event"], "done");
    return event;
  }

  void KillAndResume(const NovelSite& site, int jobs);

  std::string root_, work_, state_;
  std::unique_ptr<TlsNginx> nginx_;
  size_t logSeen_ = 0;
};

TEST_F(FollowSerialTest, TheSummaryLineSaysHowManyAreNew) {
  const NovelSite grown = MakeNovelSite(12, 2);
  Serve(MakeNovelSite(9, 2), MakeNovelSite(9, 2).list_page);
  ASSERT_EQ(Download().exitCode, 0);
  Serve(grown, grown.list_page);
  // Download() asks for JSON; this test needs the text summary, which --quiet still prints to
  // stderr.
  std::vector<std::string> args = {"download", "--rules", work_ + "/setup.ini", "-o", "n.txt",
                                   "--state", state_, "--cacert", nginx_->caFile(), "--quiet"};
  const CliRun run = RunCli(args, work_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("12 of 12 chapters written to n.txt in "), std::string::npos) << run.err;
  // The list grew from 9 to 12 chapters, so three are new and fetched, and nine come from the
  // store.
  EXPECT_NE(run.err.find("\n3 new, 3 fetched, 9 from the chapter store\n"), std::string::npos)
      << run.err;
}

// What a kill may cost beyond the pages in flight: the chapters of one
// batch of the store, not yet committed.
constexpr int kBatch = static_cast<int>(StoreWorker::kBatchChapters);

// Downloads `site` with `jobs` pages at once, kills the run with SIGKILL
// after a random number of chapter events and runs it again, three times:
// the book is exact, and what was fetched before the kill is fetched again
// only for the pages in flight and one batch of the store. A fourth run is
// killed after its last chapter event, while the book is written and the
// store checkpointed and closed: nothing is fetched again.
void FollowSerialTest::KillAndResume(const NovelSite& site, int jobs) {
  const int chapters = static_cast<int>(site.chapters.size());
  Serve(site, site.list_page);
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 4; ++round) {
    const bool atTheEnd = round == 3;
    const int killAfter =
        atTheEnd ? chapters : 1 + static_cast<int>(random() % (chapters - chapters / 20 - 2));
    SCOPED_TRACE("killed after " + std::to_string(killAfter) + " chapter events");
    for (const char* end : {"", "-wal", "-shm"}) ::unlink((state_ + end).c_str());
    ::unlink((work_ + "/n.txt").c_str());
    TakeRequests();
    bool killed = false;
    size_t events = 0;
    size_t counted = 0;
    const CliRun first = Download({"-j", std::to_string(jobs)}, [&](pid_t pid, const std::string& out) {
      for (size_t at = out.find("\"event\":\"chapter\"", counted); at != std::string::npos;
           at = out.find("\"event\":\"chapter\"", at + 1)) {
        ++events;
        counted = at + 1;
      }
      if (!killed && events >= static_cast<size_t>(killAfter)) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    });
    ASSERT_TRUE(killed) << first.out;
    // At the end the run may be over before the signal comes.
    if (!atTheEnd) {
      EXPECT_NE(first.exitCode, 0);
    }
    const CliRun second = Download({"-j", std::to_string(jobs)});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string book = ReadFile(work_ + "/n.txt");
    EXPECT_TRUE(book == site.ExpectedNovel()) << book.size() << " bytes, expected "
                                               << site.ExpectedNovel().size();
    const Requests requests = TakeRequests();
    EXPECT_EQ(requests.list, 2);
    EXPECT_LE(requests.chapters, chapters + jobs + kBatch);
    EXPECT_GE(requests.chapters, chapters);
    EXPECT_LE(DoneEvent(second)["fetched"].get<int>(), chapters - killAfter);
    if (atTheEnd) {
      EXPECT_EQ(requests.chapters, chapters);
    }
  }
}

TEST_F(FollowSerialTest, ARunKilledAtARandomMomentResumesToTheSameBytes) {
  KillAndResume(MakeNovelSite(60, 8), 3);
}

// Pages of a real site's size come faster than they are stored, so the
// store's batches fill up before the kill.
TEST_F(FollowSerialTest, AFastDownloadKilledAtRandomMomentsRefetchesAtMostOneBatch) {
  KillAndResume(MakeNovelSite(400, 3, RealPageShape()), 8);
}

// The book is written while the chapters come: a run killed meanwhile
// leaves the book of the run before as it was, and no file beside it.
TEST_F(FollowSerialTest, ARunKilledWhileItsBookIsWrittenLeavesTheOldBook) {
  const NovelSite site = MakeNovelSite(200, 5, RealPageShape());
  NovelSite first = site;
  first.chapters.resize(20);
  Serve(first, NovelListPage([] {
          std::string items;
          for (int n = 1; n <= 20; ++n) items += NovelListItem(n);
          return items;
        }()));
  ASSERT_EQ(Download().exitCode, 0);
  const std::string old = ReadFile(work_ + "/n.txt");
  ASSERT_EQ(old, first.ExpectedNovel());
  Serve(site, site.list_page);
  for (const size_t killAfter : {1, 90}) {
    SCOPED_TRACE("killed after " + std::to_string(killAfter) + " chapter events");
    bool killed = false;
    size_t events = 0;
    size_t counted = 0;
    const CliRun run = Download({"-j", "2"}, [&](pid_t pid, const std::string& out) {
      for (size_t at = out.find("\"event\":\"chapter\"", counted); at != std::string::npos;
           at = out.find("\"event\":\"chapter\"", at + 1)) {
        ++events;
        counted = at + 1;
      }
      if (!killed && events >= killAfter) {
        ::kill(pid, SIGKILL);
        killed = true;
      }
    });
    ASSERT_TRUE(killed) << run.out;
    EXPECT_TRUE(ReadFile(work_ + "/n.txt") == old);
    std::vector<std::string> strays;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
      const std::string name = entry.path().filename().string();
      if (name != "n.txt" && name != "setup.ini" && name.rfind("novel.sqlite", 0) != 0) {
        strays.push_back(name);
      }
    }
    EXPECT_EQ(strays, std::vector<std::string>());
  }
  // The next run makes the whole book.
  ASSERT_EQ(Download().exitCode, 0);
  EXPECT_TRUE(ReadFile(work_ + "/n.txt") == site.ExpectedNovel());
}

TEST_F(FollowSerialTest, ASecondRunOnABusyNovelIsTurnedAway) {
  const NovelSite site = MakeNovelSite(5, 1);
  Serve(site, site.list_page);
  // The store is opened in the test's own process for the same list address as the rules, and
  // stays open until the test ends, so the program meets it busy.
  ChapterStore holder(state_, nginx_->HttpsUrl("/book/index.html"));
  const CliRun run = Download();
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(DoneEvent(run)["error"],
            "The chapter store " + state_ + " is busy: another run is working on this novel")
      << run.out;
  EXPECT_EQ(TakeRequests().chapters, 0);
  EXPECT_NE(::access((work_ + "/n.txt").c_str(), F_OK), 0);
}

TEST_F(FollowSerialTest, AnEpubIsBuiltFromTheStoreAndPassesEpubcheck) {
  const NovelSite site = MakeNovelSite(12, 4);
  Serve(site, site.list_page);
  // No -o is given, so both runs choose the file name themselves and differ only in the format.
  const std::vector<std::string> base = {"download", "--rules", work_ + "/setup.ini", "--state",
                                         state_, "--cacert", nginx_->caFile(), "--quiet"};
  ASSERT_EQ(RunCli(base, work_).exitCode, 0);
  TakeRequests();
  std::vector<std::string> epub = base;
  epub.insert(epub.end(), {"--format", "epub"});
  const CliRun run = RunCli(epub, work_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Every chapter came from the store; the book is named after the novel.
  EXPECT_EQ(TakeRequests().chapters, 0);
  EXPECT_NE(run.err.find("12 of 12 chapters written to ./n.epub in "), std::string::npos) << run.err;
  const std::string book = ReadFile(work_ + "/n.epub");
  // A ZIP entry starts with a header of 30 bytes, then its name. The 8 letters of "mimetype"
  // followed directly by the 20 of the type show that this entry is first, uncompressed and
  // without an extra field, as EPUB demands.
  EXPECT_EQ(book.substr(30, 28), "mimetypeapplication/epub+zip");
  // ZIP keeps entry names as plain text even when the contents are compressed, so a search in the
  // raw bytes finds them: chapter 12 is there and no 13th.
  EXPECT_NE(book.find("OEBPS/c00012.xhtml"), std::string::npos);
  EXPECT_EQ(book.find("OEBPS/c00013.xhtml"), std::string::npos);
  bool skipped = false;
  EXPECT_EQ(EpubCheck(work_ + "/n.epub", &skipped), "");
  if (skipped) GTEST_SKIP() << "epubcheck is not installed; the book was not validated";
}

}  // namespace
}  // namespace pagewick
