// The engine's update of a serial against a private nginx, heard through a
// recording listener: what it fetches (counted from nginx's access log),
// the book it writes, and what it tells, with no program started.
#include "download/serial_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "download/fetch_session.h"
#include "store/chapter_store.h"
#include "support/file_bytes.h"
#include "support/novel_site.h"
#include "support/paged_site.h"
#include "support/printable.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"

namespace pagewick {
namespace {

// Every event, in order, as a line of text.
// A remark as a short line of its kind and data, for comparing.
std::string Described(const UpdateRemark& remark) {
  switch (remark.kind) {
    case UpdateRemark::Kind::kEncodingText: return "encoding " + remark.text;
    case UpdateRemark::Kind::kRecut: return "recut " + std::to_string(remark.count);
    case UpdateRemark::Kind::kStale:
      return "stale " + PlaceRanges(remark.places) + " of " + std::to_string(remark.listed);
    case UpdateRemark::Kind::kLossy: return "lossy " + std::to_string(remark.count);
    case UpdateRemark::Kind::kCoverAddress: return "cover address " + remark.text;
    case UpdateRemark::Kind::kCoverFailed: return "cover failed " + remark.text;
    case UpdateRemark::Kind::kCoverNoImage: return "cover no image";
    case UpdateRemark::Kind::kRepost:
      return "repost " + std::to_string(remark.places.at(1)) + " of " +
             std::to_string(remark.places.at(0)) + " " + remark.text;
  }
  return "?";
}

std::vector<std::string> Described(const std::vector<UpdateRemark>& remarks) {
  std::vector<std::string> lines;
  for (const UpdateRemark& remark : remarks) lines.push_back(Described(remark));
  return lines;
}

class Recorder : public UpdateListener {
 public:
  explicit Recorder(std::function<void(const ChapterEvent&)> onChapter = {})
      : onChapter_(std::move(onChapter)) {}
  void ListRead(const std::string&, size_t listed, size_t toFetch) override {
    events.push_back("list " + std::to_string(listed) + " " + std::to_string(toFetch));
  }
  void ChapterStored(const ChapterEvent& chapter) override {
    events.push_back("chapter " + std::to_string(chapter.place));
    places.push_back(chapter.place);
    titles.push_back(chapter.title);
    if (onChapter_) onChapter_(chapter);
  }
  void ChapterFailed(const ChapterEvent& chapter) override {
    events.push_back("failed " + std::to_string(chapter.place) + " " +
                     (chapter.why.kind == PageFailureKind::kHttpStatus
                          ? "HTTP " + std::to_string(chapter.why.status)
                          : std::string()));
  }
  void Note(const UpdateRemark& remark) override { notes.push_back(Described(remark)); }
  void Progress(const UpdateProgress& progress) override {
    EXPECT_GE(progress.chaptersDone, last.chaptersDone);
    EXPECT_LE(progress.chaptersDone, progress.chaptersToFetch);
    last = progress;
  }
  void Done(const UpdateResult& result) override {
    events.push_back("done");
    done = result;
  }
  std::vector<std::string> events, notes, titles;
  std::vector<size_t> places;
  UpdateProgress last;
  UpdateResult done;

 private:
  std::function<void(const ChapterEvent&)> onChapter_;
};

class SerialUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    work_ = MakeTempFolder();
    ASSERT_EQ(::system(("mkdir -p " + root_ + "/book").c_str()), 0);
    nginx_ = std::make_unique<TlsNginx>(root_);
    rules_.site = GbkSiteRules(nginx_->HttpsUrl(""), nginx_->HttpsUrl("/book/index.html"));
    request_.storePath = work_ + "/novel.sqlite";
    book_.path = work_ + "/n.txt";
    settings_.http.extraCaFile = nginx_->caFile();
    settings_.policy.parallel = 4;
    settings_.policy.backoff = std::chrono::milliseconds(20);
    Requests();
  }

  UpdateResult Update(UpdateListener& listener, const std::atomic<bool>& cancel) {
    return UpdateSerial(rules_, request_, book_, settings_, listener, cancel);
  }
  UpdateResult Update() {
    Recorder recorder;
    const std::atomic<bool> cancel{false};
    return Update(recorder, cancel);
  }

  // The list pages and the chapter pages asked for since the last call.
  struct Counts {
    int list = 0;
    int chapters = 0;
  };
  Counts Requests() {
    const std::string log = nginx_->AccessLog();
    std::istringstream lines(log.substr(seen_));
    seen_ = log.size();
    Counts counts;
    std::string line;
    while (std::getline(lines, line)) {
      (line.rfind("/book/index", 0) == 0 ? counts.list : counts.chapters) += 1;
    }
    return counts;
  }

  void Serve(const NovelSite& site, const std::string& listPage) {
    WriteFileBytes(root_ + "/book/index.html", listPage);
    for (const NovelChapter& chapter : site.chapters) WriteFileBytes(root_ + chapter.path, chapter.page);
  }

  std::string root_, work_;
  std::unique_ptr<TlsNginx> nginx_;
  SerialRules rules_;
  UpdateRequest request_;
  BookRequest book_;
  FetchSettings settings_;
  size_t seen_ = 0;
};

// The list page of `site` without the link of chapter `number`.
std::string ListWithout(const NovelSite& site, int number) {
  const std::string link = "<li><a href=\"/book/" + std::to_string(number) + ".html\">";
  std::string list = site.list_page;
  const size_t at = list.find(link);
  list.erase(at, list.find("\r\n", at) + 2 - at);
  return list;
}

// The list page of chapters 1..count of `site` but those of `gone`, chapter
// n at /book/(n + shift).html, whose pages it writes below `root`.
std::string ShiftedList(const std::string& root, const NovelSite& site, int count,
                        const std::vector<int>& gone, int shift) {
  std::string items;
  for (int n = 1; n <= count; ++n) {
    if (std::find(gone.begin(), gone.end(), n) != gone.end()) continue;
    std::string item = NovelListItem(n);
    const std::string from = "/book/" + std::to_string(n) + ".html";
    item.replace(item.find(from), from.size(), "/book/" + std::to_string(n + shift) + ".html");
    items += item;
    WriteFileBytes(root + "/book/" + std::to_string(n + shift) + ".html",
                   site.chapters[static_cast<size_t>(n - 1)].page);
  }
  return NovelListPage(items);
}

// The chapters an update found removed, as "place title".
std::vector<std::string> Removed(const UpdateResult& result) {
  std::vector<std::string> removed;
  for (const PlaceholderChapter& chapter : result.removed) {
    removed.push_back(std::to_string(chapter.place) + " " + chapter.title);
  }
  return removed;
}

TEST_F(SerialUpdateTest, AGrowingListFetchesOnlyWhatItLacks) {
  const NovelSite grown = MakeNovelSite(40, 5);
  const NovelSite first = MakeNovelSite(30, 5);
  std::string withoutFive;
  for (const NovelChapter& chapter : grown.chapters) {
    if (chapter.path != "/book/5.html") withoutFive += chapter.expected;
  }
  struct {
    const char* step;
    const NovelSite* site;
    std::string list;
    size_t refreshLast;
    bool fresh;
    int chapterRequests;
    size_t fresher;  // chapters the store never held
    std::string expected;
  } steps[] = {
      {"first run", &first, first.list_page, 0, false, 30, 30, first.ExpectedNovel()},
      {"ten new chapters", &grown, grown.list_page, 0, false, 10, 10, grown.ExpectedNovel()},
      {"nothing new", &grown, grown.list_page, 0, false, 0, 0, grown.ExpectedNovel()},
      {"chapter 5 left the list", &grown, ListWithout(grown, 5), 0, false, 0, 0, withoutFive},
      {"refresh the last 3", &grown, ListWithout(grown, 5), 3, false, 3, 0, withoutFive},
      {"chapter 5 is back", &grown, grown.list_page, 0, false, 0, 0, grown.ExpectedNovel()},
      {"fresh", &grown, grown.list_page, 0, true, 40, 0, grown.ExpectedNovel()},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    Serve(*step.site, step.list);
    request_.refreshLast = step.refreshLast;
    request_.refetchAll = step.fresh;
    Recorder recorder;
    const std::atomic<bool> cancel{false};
    const UpdateResult result = Update(recorder, cancel);
    ASSERT_EQ(result.outcome, UpdateOutcome::kComplete) << result.detail;
    EXPECT_EQ(ReadFileBytes(book_.path), step.expected);
    const Counts counts = Requests();
    EXPECT_EQ(counts.list, 1);
    EXPECT_EQ(counts.chapters, step.chapterRequests);
    EXPECT_EQ(result.newChapters, step.fresher);
    EXPECT_EQ(result.fetched, static_cast<size_t>(step.chapterRequests));
    EXPECT_TRUE(std::is_sorted(recorder.places.begin(), recorder.places.end()));
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front().rfind("list ", 0), 0u);
    EXPECT_EQ(recorder.events.back(), "done");
  }
}

// Fetching again on request: a chapter the site corrected replaces the
// stored one and is named; one that came back the same, or whose page
// failed, stays as it was; only the chapters asked for are fetched.
TEST_F(SerialUpdateTest, ChaptersFetchedAgainReplaceOnlyWhatTheSiteChanged) {
  const NovelSite site = MakeNovelSite(10, 1);
  const NovelSite grown = MakeNovelSite(11, 1);
  // Another seed gives chapter 9 the same title and another text.
  const NovelChapter corrected = MakeNovelSite(10, 2).chapters[8];
  ASSERT_NE(corrected.expected, site.chapters[8].expected);
  auto novel = [&](const NovelSite& from, bool nineCorrected) {
    std::string text;
    for (size_t i = 0; i < from.chapters.size(); ++i) {
      text += i == 8 && nineCorrected ? corrected.expected : from.chapters[i].expected;
    }
    return text;
  };
  book_.onlyWhenChanged = true;
  const std::string nine = LosslessGbkToUtf8(site.chapters[8].title);
  struct {
    const char* step;
    std::string chapterNine;  // its page on the site
    bool tenGone;             // chapter 10's page answers 404
    bool eleven;              // chapter 11 is listed
    size_t recheck, refetchFirst, refetchLast;
    int chapterRequests;
    std::vector<size_t> changedPlaces;
    std::vector<std::string> changedTitles;
    size_t fresh;
    UpdateOutcome outcome;
    bool bookUnchanged;
    std::string book;
  } steps[] = {
      {"first run", site.chapters[8].page, false, false, 0, 0, 0, 10, {}, {}, 10,
       UpdateOutcome::kComplete, false, novel(site, false)},
      {"a plain update misses the correction", corrected.page, false, false, 0, 0, 0, 0, {}, {},
       0, UpdateOutcome::kComplete, true, novel(site, false)},
      {"recheck 3 finds it", corrected.page, false, false, 3, 0, 0, 3, {9}, {nine}, 0,
       UpdateOutcome::kComplete, false, novel(site, true)},
      {"recheck 3 again: nothing changed", corrected.page, false, false, 3, 0, 0, 3, {}, {}, 0,
       UpdateOutcome::kComplete, true, novel(site, true)},
      {"refetch 2-3", corrected.page, false, false, 0, 2, 3, 2, {}, {}, 0,
       UpdateOutcome::kComplete, true, novel(site, true)},
      {"a failed page keeps the stored text", corrected.page, true, false, 1, 0, 0, 1, {}, {}, 0,
       UpdateOutcome::kSomeFailed, true, novel(site, true)},
      {"the new chapter is not one of the last stored", corrected.page, false, true, 1, 0, 0, 2,
       {}, {}, 1, UpdateOutcome::kComplete, false, novel(grown, true)},
      {"refetch from 9 on", site.chapters[8].page, false, true, 0, 9, 0, 3, {9}, {nine}, 0,
       UpdateOutcome::kComplete, false, novel(grown, false)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    Serve(step.eleven ? grown : site, step.eleven ? grown.list_page : site.list_page);
    WriteFileBytes(root_ + "/book/9.html", step.chapterNine);
    if (step.tenGone) ::unlink((root_ + "/book/10.html").c_str());
    request_.recheckLast = step.recheck;
    request_.refetchFirst = step.refetchFirst;
    request_.refetchLast = step.refetchLast;
    settings_.policy.retries = 0;
    const UpdateResult result = Update();
    EXPECT_EQ(result.outcome, step.outcome) << result.detail;
    EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(step.book));
    EXPECT_EQ(Requests().chapters, step.chapterRequests);
    std::vector<size_t> places;
    std::vector<std::string> titles;
    for (const ChangedChapter& changed : result.changed) {
      places.push_back(changed.place);
      titles.push_back(changed.title);
    }
    EXPECT_EQ(places, step.changedPlaces);
    EXPECT_EQ(titles, step.changedTitles);
    EXPECT_EQ(result.newChapters, step.fresh);
    EXPECT_EQ(result.bookUnchanged, step.bookUnchanged);
  }
}

// A list whose chapter addresses were renumbered is followed in the store:
// its chapters keep their text, and only the really new one is fetched.
TEST_F(SerialUpdateTest, RenumberedChaptersAreFollowedToTheirNewAddresses) {
  const NovelSite site = MakeNovelSite(10, 1);
  const NovelSite grown = MakeNovelSite(11, 1);
  // Chapter n at /book/(n + 100).html, as the link text the same "第n章".
  auto renumbered = [&](int count, int without = 0) {
    return ShiftedList(root_, grown, count, {without}, 100);
  };
  std::string withoutFive;
  for (size_t i = 0; i < grown.chapters.size(); ++i) {
    if (i != 4) withoutFive += grown.chapters[i].expected;
  }
  struct {
    const char* step;
    std::string list;
    int chapterRequests;
    size_t moved;
    std::vector<std::string> removed;  // "place title"
    std::string book;
  } steps[] = {
      {"first run", site.list_page, 10, 0, {}, site.ExpectedNovel()},
      {"renumbered, one new", renumbered(11), 1, 10, {}, grown.ExpectedNovel()},
      {"nothing new", renumbered(11), 0, 0, {}, grown.ExpectedNovel()},
      {"the site removed chapter 5", renumbered(11, 5), 0, 0,
       {"5 " + LosslessGbkToUtf8(grown.chapters[4].title)}, withoutFive},
      {"named once", renumbered(11, 5), 0, 0, {}, withoutFive},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    Serve(site, step.list);
    const UpdateResult result = Update();
    ASSERT_EQ(result.outcome, UpdateOutcome::kComplete) << result.detail;
    EXPECT_EQ(Requests().chapters, step.chapterRequests);
    EXPECT_EQ(result.movedChapters, step.moved);
    EXPECT_EQ(Removed(result), step.removed);
    EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(step.book));
  }
}

// With 保留已删章节 a chapter the site removed stays in the book between
// the chapters that stood beside it, also once those moved to new
// addresses; nothing is fetched for it, and without the switch the book is
// the list's.
TEST_F(SerialUpdateTest, RemovedChaptersStayWhereTheyStoodWhenKept) {
  const NovelSite site = MakeNovelSite(12, 1);
  auto list = [&](int count, std::vector<int> gone, int shift) {
    return ShiftedList(root_, site, count, gone, shift);
  };
  auto book = [&](int count, std::vector<int> gone) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
      if (std::find(gone.begin(), gone.end(), n) == gone.end()) {
        text += site.chapters[static_cast<size_t>(n - 1)].expected;
      }
    }
    return text;
  };
  // The chapters of a book by number, "?" for text that is none of them.
  auto numbers = [&](std::string text) {
    std::string found;
    while (!text.empty()) {
      size_t n = 0;
      while (n < site.chapters.size() && text.rfind(site.chapters[n].expected, 0) != 0) ++n;
      if (n == site.chapters.size()) return found + " ?";
      found += " " + std::to_string(n + 1);
      text.erase(0, site.chapters[n].expected.size());
    }
    return found;
  };
  const std::string title5 = LosslessGbkToUtf8(site.chapters[4].title);
  const std::string title6 = LosslessGbkToUtf8(site.chapters[5].title);
  const std::string title11 = LosslessGbkToUtf8(site.chapters[10].title);
  struct {
    const char* step;
    std::string list;
    bool keep;
    int chapterRequests;
    std::vector<std::string> removed;  // "place title"
    std::string book;
  } steps[] = {
      {"first run", list(11, {}, 0), true, 11, {}, book(11, {})},
      {"5, 6 and the last one removed", list(10, {5, 6}, 0), true, 0,
       {"5 " + title5, "6 " + title6, "11 " + title11}, book(11, {})},
      {"the rest renumbered, one new", list(12, {5, 6, 11}, 100), true, 1, {}, book(12, {})},
      {"without the switch the book is the list's", list(12, {5, 6, 11}, 100), false, 0, {},
       book(12, {5, 6, 11})},
      {"with it again they are back", list(12, {5, 6, 11}, 100), true, 0, {}, book(12, {})},
      {"chapter 6 listed again at its address", list(12, {5, 11}, 100), true, 0, {},
       book(12, {})},
      {"and removed once more", list(12, {5, 6, 11}, 100), true, 0, {"5 " + title6},
       book(12, {})},
  };
  // Chapter 6 is listed again where it always was.
  steps[5].list.replace(steps[5].list.find("/book/106.html"), 14, "/book/6.html");
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    WriteFileBytes(root_ + "/book/index.html", step.list);
    rules_.book.keepRemoved = step.keep;
    const UpdateResult result = Update();
    ASSERT_EQ(result.outcome, UpdateOutcome::kComplete) << result.detail;
    EXPECT_EQ(Requests().chapters, step.chapterRequests);
    EXPECT_EQ(Removed(result), step.removed);
    EXPECT_EQ(numbers(ReadFileBytes(book_.path)), numbers(step.book));
  }
}

// With 去重, a chapter the site posts again at a new address under the same
// link title is one chapter when its text is the same, or when one of the
// two is a placeholder: fetched once to compare, written once at its first
// place with the text that is no placeholder, named once and not counted
// as new; a repost whose text differs stays a chapter of its own. Nothing
// is compared or fetched again later.
TEST_F(SerialUpdateTest, AChapterPostedAgainIsOneChapterOnlyWhenItsTextIsTheSame) {
  const NovelSite site = MakeNovelSite(9, 1);
  const NovelChapter other = MakeNovelSite(9, 2).chapters[2];  // another text
  ASSERT_NE(other.expected, site.chapters[2].expected);
  rules_.book.cleanup.dedupe = true;
  rules_.book.cleanup.placeholders = {Utf8ToGbk("本章未完")};
  for (const NovelChapter& chapter : site.chapters) WriteFileBytes(root_ + chapter.path, chapter.page);
  // Chapter 2 is a placeholder at first.
  std::string placeholder = site.chapters[1].page;
  const std::string body = "<div class=\"cont\">";
  placeholder.insert(placeholder.find(body) + body.size(), Utf8ToGbk("本章未完"));
  WriteFileBytes(root_ + "/book/2.html", placeholder);
  WriteFileBytes(root_ + "/book/105.html", site.chapters[4].page);
  WriteFileBytes(root_ + "/book/103.html", other.page);
  WriteFileBytes(root_ + "/book/102.html", site.chapters[1].page);
  auto item = [](int n, int at) {
    std::string line = NovelListItem(n);
    const std::string from = "/book/" + std::to_string(n) + ".html";
    line.replace(line.find(from), from.size(), "/book/" + std::to_string(at) + ".html");
    return line;
  };
  std::string eight;
  for (int n = 1; n <= 8; ++n) eight += NovelListItem(n);
  const std::string withFive = eight + item(5, 105) + NovelListItem(9);
  const std::string withThree = withFive + item(3, 103);
  const std::string withTwo = withThree + item(2, 102);
  auto chapters = [&](std::vector<int> numbers, bool twoPlaceholder = false) {
    std::string text;
    for (int n : numbers) {
      if (n == 2 && twoPlaceholder) {
        text += site.chapters[1].title + "\n\r" + Utf8ToGbk("本章未完");
        text += site.chapters[1].expected.substr(site.chapters[1].title.size() + 2);
      } else {
        text += n == 0 ? other.expected : site.chapters[static_cast<size_t>(n - 1)].expected;
      }
    }
    return text;
  };
  std::string sevenButFive;
  for (int n : {1, 2, 3, 4, 6, 7, 8}) sevenButFive += NovelListItem(n);
  const std::string withoutFive = sevenButFive + item(5, 105) + NovelListItem(9) + item(3, 103);
  const std::string withoutEither = sevenButFive + NovelListItem(9) + item(3, 103);
  const std::string five = LosslessGbkToUtf8(site.chapters[4].title);
  const std::string two = LosslessGbkToUtf8(site.chapters[1].title);
  struct {
    const char* step;
    std::string list;
    int chapterRequests;
    size_t fresh;
    std::vector<std::string> notes;
    std::string book;
    bool keep = false;  // 保留已删章节
    std::vector<std::string> removed = {};
  } steps[] = {
      {"first run", NovelListPage(eight), 8, 8, {}, chapters({1, 2, 3, 4, 5, 6, 7, 8}, true)},
      {"chapter 5 posted again, one new", NovelListPage(withFive), 3, 1, {"repost 9 of 5 " + five},
       chapters({1, 2, 3, 4, 5, 6, 7, 8, 9}, true)},
      {"chapter 3's title over another text", NovelListPage(withThree), 2, 1, {},
       chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, true)},
      {"chapter 2 posted again with its text", NovelListPage(withTwo), 2, 0,
       {"repost 12 of 2 " + two}, chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 0})},
      {"nothing is fetched again", NovelListPage(withTwo), 0, 0, {},
       chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 0})},
      // A copy that leaves while the other stays takes nothing from the
      // reader; a book that keeps removed chapters holds it at its first place.
      {"the first copy of chapter 5 leaves", NovelListPage(withoutFive + item(2, 102)), 0, 0, {},
       chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), true},
      {"the repost of chapter 2 leaves", NovelListPage(withoutFive), 0, 0, {},
       chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), true},
      {"the repost of chapter 5 leaves too", NovelListPage(withoutEither), 0, 0, {},
       chapters({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}), true, {"8 " + five}},
      {"without the switch the book is the list's", NovelListPage(withoutEither), 0, 0, {},
       chapters({1, 2, 3, 4, 6, 7, 8, 9, 0})},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    WriteFileBytes(root_ + "/book/index.html", step.list);
    rules_.book.keepRemoved = step.keep;
    Recorder recorder;
    const std::atomic<bool> cancel{false};
    const UpdateResult result = Update(recorder, cancel);
    ASSERT_EQ(result.outcome, UpdateOutcome::kComplete) << result.detail;
    EXPECT_EQ(Requests().chapters, step.chapterRequests);
    EXPECT_EQ(result.newChapters, step.fresh);
    EXPECT_EQ(recorder.notes, step.notes);
    EXPECT_EQ(Removed(result), step.removed);
    EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(step.book));
  }
}

TEST_F(SerialUpdateTest, PagedChaptersAndListsAreJoinedInOrderEachPageOnce) {
  const PagedSite site = MakePagedSite();
  site.WriteTo(root_);
  rules_.paging = PagedSiteRules();
  for (size_t jobs : {1, 4}) {
    SCOPED_TRACE("parallel " + std::to_string(jobs));
    settings_.policy.parallel = jobs;
    request_.storePath = work_ + "/paged-" + std::to_string(jobs);
    Recorder recorder;
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(Update(recorder, cancel).outcome, UpdateOutcome::kComplete);
    EXPECT_EQ(ReadFileBytes(book_.path), site.expected);
    const Counts counts = Requests();
    EXPECT_EQ(counts.list, kPagedListPages);
    EXPECT_EQ(counts.chapters, site.pages);
    // The progress counts chapters done, and pages as pages.
    EXPECT_EQ(recorder.last.chaptersDone, static_cast<size_t>(kPagedChapters));
    EXPECT_EQ(recorder.last.chaptersToFetch, static_cast<size_t>(kPagedChapters));
    EXPECT_EQ(recorder.last.pagesFetched, static_cast<size_t>(kPagedListPages + site.pages));
    EXPECT_EQ(recorder.last.listPages, static_cast<size_t>(kPagedListPages));
  }
}

// A further page of a chapter that fails names that page; a chapter whose
// pages together pass the limit of one page says so with the limit.
TEST_F(SerialUpdateTest, AChapterFailsAsAKindNamingItsFurtherPageOrTheLimitItPassed) {
  const PagedSite site = MakePagedSite();
  site.WriteTo(root_);
  rules_.paging = PagedSiteRules();
  ASSERT_EQ(::remove((root_ + "/p/2_2.html").c_str()), 0);
  const UpdateResult missing = Update();
  EXPECT_EQ(missing.outcome, UpdateOutcome::kSomeFailed);
  ASSERT_EQ(missing.failed.size(), 1u);
  const ChapterProblem& second = missing.failed[0];
  EXPECT_EQ(second.place, 2u);
  EXPECT_EQ(second.address, nginx_->HttpsUrl("/p/2.html"));
  EXPECT_EQ(second.why.kind, PageFailureKind::kHttpStatus);
  EXPECT_EQ(second.why.status, 404);
  EXPECT_EQ(second.pageAddress, nginx_->HttpsUrl("/p/2_2.html"));

  site.WriteTo(root_);
  size_t largest = 0, fifth = 0;  // the largest page; chapter 5's pages together
  for (const auto& [path, page] : site.files) {
    largest = std::max(largest, page.size());
    if (path.rfind("/p/5", 0) == 0) fifth += page.size();
  }
  settings_.http.maxBodyBytes = largest + 1;
  ASSERT_GT(fifth, settings_.http.maxBodyBytes);
  request_.storePath = work_ + "/limited.sqlite";
  const UpdateResult limited = Update();
  EXPECT_EQ(limited.outcome, UpdateOutcome::kSomeFailed);
  std::map<size_t, ChapterProblem> failed;
  for (const ChapterProblem& problem : limited.failed) failed[problem.place] = problem;
  ASSERT_EQ(failed.count(5), 1u);
  EXPECT_EQ(failed[5].why.kind, PageFailureKind::kChapterTooLarge);
  EXPECT_EQ(failed[5].why.bytes, largest + 1);
  EXPECT_EQ(failed[5].pageAddress, "");
  EXPECT_EQ(failed.count(1), 0u);  // one page is within the limit
}

TEST_F(SerialUpdateTest, ABookThatCannotGoWhereAskedIsRefusedBeforeAnyRequest) {
  const NovelSite site = MakeNovelSite(3, 2);
  Serve(site, site.list_page);
  ASSERT_EQ(::mkdir((work_ + "/dir").c_str(), 0755), 0);
  struct {
    std::string path;
    BookFormat format;
    std::string error;  // "" when the update runs
  } cases[] = {
      {work_ + "/missing/n.txt", BookFormat::kTxt,
       "cannot write " + work_ + "/missing/n.txt: the folder " + work_ + "/missing does not exist"},
      {work_ + "/dir", BookFormat::kTxt,
       "cannot write " + work_ + "/dir: it is a folder; give a file name in it"},
      {"/dev/null", BookFormat::kEpub,
       "cannot write /dev/null: it is not a regular file, and an EPUB book (a ZIP archive) "
       "needs one"},
      {"/dev/null", BookFormat::kTxtUtf8, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    book_.path = c.path;
    book_.format = c.format;
    request_.storePath = work_ + "/store-" + std::to_string(&c - cases);
    const UpdateResult result = Update();
    EXPECT_EQ(result.detail, c.error);
    const Counts counts = Requests();
    if (c.error.empty()) {
      EXPECT_EQ(result.outcome, UpdateOutcome::kComplete);
      EXPECT_EQ(result.written, 3u);
      EXPECT_EQ(counts.chapters, 3);
    } else {
      EXPECT_EQ(result.outcome, UpdateOutcome::kWriteFailed);
      EXPECT_EQ(counts.list + counts.chapters, 0);
      EXPECT_NE(::access(request_.storePath.c_str(), F_OK), 0);  // no store made either
    }
  }
}

TEST_F(SerialUpdateTest, AGbkNameThatReadsTheSiteAsUtf8IsNoted) {
  const NovelSite site = MakeNovelSite(2, 2);
  Serve(site, site.list_page);
  const std::string note = "encoding gbk";
  for (const EncodingChoice encoding : {EncodingChoice::kRules, EncodingChoice::kGbk}) {
    rules_.encodingText = "gbk";
    rules_.site.utf8 = true;
    request_.encoding = encoding;
    Recorder recorder;
    const std::atomic<bool> cancel{false};
    const UpdateResult result = Update(recorder, cancel);
    // --encoding leaves the rules' encoding aside.
    const std::vector<std::string> notes =
        encoding == EncodingChoice::kRules ? std::vector<std::string>{note}
                                           : std::vector<std::string>{};
    EXPECT_EQ(Described(result.remarks), notes);
    EXPECT_EQ(recorder.notes, notes);
  }
}

// Cancelled at any moment, the book holds chapters 1 to k whole and nothing
// after a missing chapter; the next update completes it exactly.
TEST_F(SerialUpdateTest, AnInterruptedUpdateLeavesABeginningOfTheNovel) {
  const PagedSite site = MakePagedSite();
  site.WriteTo(root_);
  rules_.paging = PagedSiteRules();
  settings_.policy.parallel = 3;
  // A chapter is told once its batch is committed, on another thread, a
  // little after its pages came; the pace keeps the rest of the run longer
  // than that, so the cancel lands in the middle of it, also on a slow
  // machine.
  settings_.policy.delay = std::chrono::milliseconds(5);
  for (size_t stopAfter : {1, 6, 11}) {
    SCOPED_TRACE("cancelled after chapter " + std::to_string(stopAfter));
    request_.storePath = work_ + "/cut-" + std::to_string(stopAfter);
    std::atomic<bool> cancel{false};
    Recorder recorder([&](const ChapterEvent& chapter) {
      if (chapter.place == stopAfter) cancel = true;
    });
    const UpdateResult cut = Update(recorder, cancel);
    EXPECT_EQ(cut.outcome, UpdateOutcome::kInterrupted);
    ASSERT_GE(cut.written, stopAfter);
    std::string beginning;
    for (size_t n = 1; n <= cut.written; ++n) beginning += site.chapters[n - 1];
    EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(beginning));
    ASSERT_FALSE(cut.missing.empty());
    EXPECT_EQ(cut.missing.front(), cut.written + 1);
    EXPECT_EQ(cut.missing.back(), static_cast<size_t>(kPagedChapters));
    Requests();

    const UpdateResult rest = Update();
    EXPECT_EQ(rest.outcome, UpdateOutcome::kComplete);
    EXPECT_EQ(ReadFileBytes(book_.path), site.expected);
    EXPECT_TRUE(rest.missing.empty());
    EXPECT_LE(Requests().chapters, site.pages);
  }
}

TEST_F(SerialUpdateTest, ChangedRulesCutKeptPagesAgainElseTellWhichChaptersToRefetch) {
  const PagedSite site = MakePagedSite();
  site.WriteTo(root_);
  rules_.paging = PagedSiteRules();
  const std::string note = "stale 1-15 of 15";
  const std::string recut = "recut 15";
  const std::string noteTen = "stale 1-10 of 15";
  constexpr int kNone = kPagedChapters + 1;
  struct Step {
    const char* lineBreak;
    bool keepPages;
    size_t refreshLast;
    int chapterRequests;
    int nbspFrom;     // the first chapter with the "&nbsp;<br />" text
    std::string note;  // "" for none
  };
  struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"pages kept",
       {{"<br />", true, 0, site.pages, kNone, ""},
        {"&nbsp;<br />", false, 0, 0, 1, recut},
        {"<br />", false, 0, 0, kNone, recut},
        {"<br />", false, 0, 0, kNone, ""}}},
      {"pages not kept",
       {{"<br />", false, 0, site.pages, kNone, ""},
        {"&nbsp;<br />", false, 0, 0, kNone, note},
        {"&nbsp;<br />", false, 0, 0, kNone, note},
        // Chapters 11 to 15 (15 pages) fetched again have the new text.
        {"&nbsp;<br />", false, 5, 15, 11, noteTen},
        {"&nbsp;<br />", false, 0, 0, 11, noteTen},
        {"&nbsp;<br />", false, 15, site.pages, 1, ""},
        {"&nbsp;<br />", false, 0, 0, 1, ""}}},
  };
  for (const auto& c : cases) {
    request_.storePath = work_ + "/" + c.name;
    int number = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(++number));
      rules_.site.lineBreak = step.lineBreak;
      request_.keepPages = step.keepPages;
      request_.refreshLast = step.refreshLast;
      Recorder recorder;
      const std::atomic<bool> cancel{false};
      ASSERT_EQ(Update(recorder, cancel).outcome, UpdateOutcome::kComplete);
      EXPECT_EQ(ReadFileBytes(book_.path), site.Mixed(step.nbspFrom));
      EXPECT_EQ(Requests().chapters, step.chapterRequests);
      if (step.note.empty()) {
        EXPECT_TRUE(recorder.notes.empty()) << recorder.notes.front();
      } else {
        EXPECT_EQ(recorder.notes, std::vector<std::string>{step.note});
      }
    }
  }
}

// A UTF-8 site with characters GBK lacks: the store keeps them, so every
// format comes from it in any order without a page fetched again, txt
// byte for byte the window's text every time.
TEST_F(SerialUpdateTest, EveryFormatFromOneStoreInAnyOrderWithoutFetchingAgain) {
  // 😀 (beyond U+FFFF), 𠀀 (CJK Extension B), 鿏 (U+9FCF, not in GBK).
  const std::string emoji = "\xF0\x9F\x98\x80", extB = "\xF0\xA0\x80\x80", late = "\xE9\xBF\x8F";
  const std::string titles[] = {"第1章 表情" + emoji, "第2章 夜雨初见" + late};
  const std::string bodies[] = {"一" + extB + "二<br />三&mdash;€", "好<br />" + emoji};
  std::string list = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"booklist\">";
  for (int n = 1; n <= 2; ++n) {
    list += "<li><a href=\"/book/" + std::to_string(n) + ".html\">x</a></li>\r\n";
    WriteFileBytes(root_ + "/book/" + std::to_string(n) + ".html",
                   "<html><body><h2>" + titles[n - 1] + "</h2><div class=\"cont\">" +
                       bodies[n - 1] + "</div><div class=\"chapter_Turnpage\"></div></body></html>");
  }
  WriteFileBytes(root_ + "/book/index.html", list + "</div><div class=\"tishi\"></div></body></html>");
  rules_.site.utf8 = true;
  // The cleaning writes &mdash; as two dashes, as the window does.
  const std::string txt = Utf8ToGbk("第1章 表情?\n\r一?二\n\r三——€第2章 夜雨初见?\n\r好\n\r?");
  const std::string utf8 = "第1章 表情" + emoji + "\n一" + extB + "二\n三——€第2章 夜雨初见" + late +
                           "\n好\n" + emoji;
  const BookFormat orders[][4] = {
      {BookFormat::kTxt, BookFormat::kTxtUtf8, BookFormat::kEpub, BookFormat::kTxt},
      {BookFormat::kTxtUtf8, BookFormat::kEpub, BookFormat::kTxt, BookFormat::kTxtUtf8},
  };
  int round = 0;
  for (const auto& order : orders) {
    request_.storePath = work_ + "/store-" + std::to_string(++round);
    int run = 0;
    for (BookFormat format : order) {
      SCOPED_TRACE("order " + std::to_string(round) + ", run " + std::to_string(++run) + ": " +
                   BookFormatName(format));
      book_.format = format;
      book_.path = work_ + "/book-" + std::to_string(round) + "-" + std::to_string(run);
      Recorder recorder;
      const std::atomic<bool> cancel{false};
      ASSERT_EQ(Update(recorder, cancel).outcome, UpdateOutcome::kComplete);
      EXPECT_TRUE(recorder.notes.empty()) << recorder.notes.front();
      EXPECT_EQ(Requests().chapters, run == 1 ? 2 : 0);
      const std::string bytes = ReadFileBytes(book_.path);
      if (format == BookFormat::kTxt) {
        EXPECT_EQ(Hex(bytes), Hex(txt));
      } else if (format == BookFormat::kTxtUtf8) {
        EXPECT_EQ(bytes, utf8);
      }
      if (run == 1) {
        EXPECT_EQ(recorder.titles, (std::vector<std::string>{titles[0], titles[1]}));
      }
    }
  }
}

// A list that names no chapter while the store holds some is a site that
// changed under its rules: the book stays as it was.
TEST_F(SerialUpdateTest, AListWithNoChapterLeavesTheBookOfTheStore) {
  const NovelSite site = MakeNovelSite(5, 3);
  Serve(site, site.list_page);
  ASSERT_EQ(Update().outcome, UpdateOutcome::kComplete);
  struct {
    std::string page;
    ListMisfit misfit;
  } cases[] = {
      {"<html><body>moved</body></html>", ListMisfit::kStartMissing},
      {NovelListPage(""), ListMisfit::kNoChapterLink},
  };
  for (const auto& c : cases) {
    Serve(site, c.page);
    const UpdateResult empty = Update();
    EXPECT_EQ(empty.outcome, UpdateOutcome::kListFailed) << c.page;
    EXPECT_EQ(empty.listMisfit, c.misfit) << c.page;
    EXPECT_TRUE(RulesMisfit(empty));
    EXPECT_EQ(ReadFileBytes(book_.path), site.ExpectedNovel());
  }
}

// A redesign between two updates: the new chapters' pages no longer hold
// the body's start marker, so they fail naming it, nothing of them is
// stored and the book keeps what it had; once the pages fit again, the
// next update fetches exactly those chapters.
TEST_F(SerialUpdateTest, ChaptersOfARedesignedSiteFailAndAreFetchedOnceTheRulesFit) {
  const NovelSite site = MakeNovelSite(6, 2);
  std::string firstFour;
  for (int n = 1; n <= 4; ++n) firstFour += NovelListItem(n);
  Serve(site, NovelListPage(firstFour));
  ASSERT_EQ(Update().outcome, UpdateOutcome::kComplete);
  const std::string fourChapters = ReadFileBytes(book_.path);
  Requests();

  NovelSite redesigned = site;
  RedesignBodies(&redesigned, rules_.site.bodyStart);
  Serve(redesigned, site.list_page);
  Recorder recorder;
  const std::atomic<bool> cancel{false};
  const UpdateResult changed = Update(recorder, cancel);
  EXPECT_EQ(changed.outcome, UpdateOutcome::kSomeFailed);
  EXPECT_TRUE(RulesMisfit(changed));
  ASSERT_EQ(changed.failed.size(), 2u);
  for (const ChapterProblem& problem : changed.failed) {
    EXPECT_EQ(problem.misfit, BodyMisfit::kStartMissing);
    EXPECT_EQ(problem.misfitPage, 1u);
  }
  EXPECT_EQ(changed.fetched, 0u);
  EXPECT_EQ(changed.newChapters, 0u);  // tried, not had: nothing new to read
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"list 6 2", "failed 5 ", "failed 6 ", "done"}));
  EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(fourChapters));
  EXPECT_EQ(Requests().chapters, 2);

  Serve(site, site.list_page);
  const UpdateResult mended = Update();
  EXPECT_EQ(mended.outcome, UpdateOutcome::kComplete);
  EXPECT_EQ(mended.newChapters, 2u);
  EXPECT_FALSE(RulesMisfit(mended));
  EXPECT_EQ(Requests().chapters, 2);
  EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(site.ExpectedNovel()));
}

// An update that would end the book before a chapter it held (the list's
// first chapter now fails, a site that renumbered its addresses) leaves
// the book as it was and says which chapter and why; a fresh start may
// write the shorter book.
TEST_F(SerialUpdateTest, ABookIsNeverMadeShorterByAChapterThatFails) {
  const NovelSite site = MakeNovelSite(4, 3);
  Serve(site, site.list_page);
  ASSERT_EQ(Update().outcome, UpdateOutcome::kComplete);
  const std::string whole = ReadFileBytes(book_.path);
  // The list now leads to addresses the site does not have.
  std::string renumbered = site.list_page;
  for (size_t at; (at = renumbered.find("/book/")) != std::string::npos;) {
    renumbered.replace(at, 6, "/new/");
  }
  std::string firstGone = ListWithout(site, 1);
  firstGone.insert(firstGone.find("<li>"), "<li><a href=\"/book/gone.html\">x</a></li>\r\n");
  struct {
    const char* what;
    std::string list;
    bool fresh;
    size_t keptPlace;
    std::string book;
  } cases[] = {
      {"first chapter fails", firstGone, false, 1, whole},
      {"renumbered", renumbered, false, 1, whole},
      {"fresh start", renumbered, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(site, c.list);
    request_.refetchAll = c.fresh;
    const UpdateResult result = Update();
    EXPECT_EQ(result.outcome, UpdateOutcome::kSomeFailed);
    EXPECT_EQ(result.keptBook.place, c.keptPlace);
    if (c.keptPlace != 0) {
      EXPECT_EQ(result.keptBook.chapters, 4u);
      EXPECT_EQ(result.keptBook.wanted, 0u);
      EXPECT_EQ(result.keptBook.title, LosslessGbkToUtf8(site.chapters[0].title));
      EXPECT_EQ(result.keptBook.failure.place, 1u);
      EXPECT_EQ(result.keptBook.failure.why.kind, PageFailureKind::kHttpStatus);
      EXPECT_EQ(result.keptBook.failure.why.status, 404);
    }
    EXPECT_EQ(Hex(ReadFileBytes(book_.path)), Hex(c.book));
  }
}

// A store written when a chapter's pages were joined with nothing between:
// its chapters are cut again where their pages were kept, and fetched
// again once where they were not, so no page break runs two paragraphs
// into one.
TEST_F(SerialUpdateTest, ChaptersStoredWithPagesJoinedWithoutLinesAreMendedOnce) {
  const PagedSite site = MakePagedSite();
  site.WriteTo(root_);
  rules_.paging = PagedSiteRules();
  for (bool keepPages : {false, true}) {
    SCOPED_TRACE(keepPages ? "pages kept" : "pages not kept");
    request_.storePath = work_ + "/joined-" + std::to_string(keepPages);
    request_.keepPages = keepPages;
    ASSERT_EQ(Update().outcome, UpdateOutcome::kComplete);
    {
      // What an earlier Pagewick saved: the same rules, without the line
      // that pages are joined as lines.
      ChapterStore store(request_.storePath, rules_.site.listAddress);
      std::string saved = store.Rules();
      const size_t at = saved.find("pages joined=lines\n");
      ASSERT_NE(at, std::string::npos) << saved;
      store.SaveRules(saved.erase(at, std::string("pages joined=lines\n").size()));
    }
    Requests();
    const UpdateResult mended = Update();
    EXPECT_EQ(mended.outcome, UpdateOutcome::kComplete);
    EXPECT_EQ(mended.refetchedForPageBreaks, keepPages ? 0u : size_t{kPagedChapters});
    EXPECT_EQ(Requests().chapters, keepPages ? 0 : site.pages);
    EXPECT_EQ(mended.newChapters, 0u);
    EXPECT_EQ(ReadFileBytes(book_.path), site.expected);
    // Once is enough.
    EXPECT_EQ(Update().refetchedForPageBreaks, 0u);
    EXPECT_EQ(Requests().chapters, 0);
  }
}

// With onlyWhenChanged a book is written again only when it would differ.
TEST_F(SerialUpdateTest, ABookIsLeftAsItIsWhenNothingOfItChanged) {
  const NovelSite first = MakeNovelSite(6, 4);
  const NovelSite grown = MakeNovelSite(7, 4);
  Serve(first, first.list_page);
  book_.onlyWhenChanged = true;
  ASSERT_EQ(Update().outcome, UpdateOutcome::kComplete);
  EXPECT_EQ(ReadFileBytes(book_.path), first.ExpectedNovel());
  struct {
    const char* step;
    std::function<void()> change;
    bool rewritten;
  } steps[] = {
      {"nothing new", [] {}, false},
      {"a new chapter", [&] { Serve(grown, grown.list_page); }, true},
      {"nothing new again", [] {}, false},
      {"other cleaning rules",
       [&] { rules_.book.cleanup.dropText = {"x"}; }, true},
      {"another format", [&] { book_.format = BookFormat::kTxtUtf8; }, true},
      {"the file is gone", [&] { ::unlink(book_.path.c_str()); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.change();
    if (::access(book_.path.c_str(), F_OK) == 0) WriteFileBytes(book_.path, "marked");
    const UpdateResult result = Update();
    ASSERT_EQ(result.outcome, UpdateOutcome::kComplete);
    EXPECT_EQ(result.bookUnchanged, !step.rewritten);
    EXPECT_EQ(ReadFileBytes(book_.path) != "marked", step.rewritten);
  }
}

TEST_F(SerialUpdateTest, AListWithNoAnswerAtAllIsASiteOutOfReach) {
  rules_.site.listAddress = "http://127.0.0.1:1/book/index.html";
  request_.storePath = work_ + "/unreachable.sqlite";
  settings_.policy.retries = 0;
  const UpdateResult result = Update();
  EXPECT_EQ(result.outcome, UpdateOutcome::kListFailed);
  EXPECT_TRUE(result.siteUnreachable);
  Serve(MakeNovelSite(1, 1), "");
  rules_.site.listAddress = nginx_->HttpsUrl("/book/missing.html");
  request_.storePath = work_ + "/other.sqlite";
  const UpdateResult missing = Update();
  EXPECT_EQ(missing.outcome, UpdateOutcome::kListFailed);
  EXPECT_FALSE(missing.siteUnreachable);  // the site answered 404
}

}  // namespace
}  // namespace pagewick
