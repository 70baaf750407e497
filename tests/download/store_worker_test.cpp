#include "download/store_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

constexpr char kList[] = "http://127.0.0.1/book/index.html";

// Of a real page's size: 300 of them pass StoreWorker::kFlushBytes a few
// times, so the log is flushed beside the commits.
MadeChapter Chapter(size_t index) {
  MadeChapter made;
  made.index = index;
  made.ok = true;
  made.chapter.place = static_cast<int64_t>(index) + 1;
  made.chapter.address = "/book/" + std::to_string(index) + ".html";
  made.chapter.title = "title " + std::to_string(index);
  made.chapter.body = std::string(20000, 'a' + index % 26);
  return made;
}

// Holds every Make until opened.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

TEST(StoreWorkerTest, EveryChapterHandedOverIsStoredAndToldOnce) {
  const std::string path = MakeTempFolder() + "/novel.sqlite";
  ChapterStore store(path, kList);
  std::vector<MadeChapter> told;
  {
    StoreWorker worker(store);
    for (size_t i = 0; i < 300; ++i) {
      if (i == 7) {
        worker.Hand([] {
          MadeChapter failed;
          failed.index = 7;
          failed.failure.why = {PageFailureKind::kChapterTooLarge, 0, "", size_t{1} << 20};
          return failed;
        });
        continue;
      }
      worker.Hand([i] { return Chapter(i); });
      for (MadeChapter& made : worker.TakeDone()) told.push_back(std::move(made));
    }
    worker.Finish();
    for (MadeChapter& made : worker.TakeDone()) told.push_back(std::move(made));
  }
  ASSERT_EQ(told.size(), 300u);
  std::set<size_t> indices;
  for (const MadeChapter& made : told) {
    indices.insert(made.index);
    EXPECT_EQ(made.ok, made.index != 7);
    // Told without its text: the listener needs the title only.
    EXPECT_EQ(made.chapter.body, "");
    if (made.ok) {
      EXPECT_EQ(made.chapter.title, "title " + std::to_string(made.index));
    } else {
      EXPECT_EQ(made.failure.why.kind, PageFailureKind::kChapterTooLarge);
      EXPECT_EQ(made.failure.why.bytes, size_t{1} << 20);
    }
  }
  EXPECT_EQ(indices.size(), 300u);
  EXPECT_EQ(store.ChapterCount(), 299u);
  StoredChapter back;
  ASSERT_TRUE(store.Get("/book/123.html", false, &back));
  EXPECT_EQ(back.body, Chapter(123).chapter.body);
  EXPECT_FALSE(store.Get("/book/7.html", false, &back));
}

// The kill-safety bound: no more than one batch is ever handed over and not
// committed, so a worker that falls behind holds the fetching back.
TEST(StoreWorkerTest, HandingOverWaitsWhileABatchIsUncommitted) {
  const std::string path = MakeTempFolder() + "/novel.sqlite";
  ChapterStore store(path, kList);
  Gate gate;
  StoreWorker worker(store);
  for (size_t i = 0; i < StoreWorker::kBatchChapters; ++i) {
    worker.Hand([i, &gate] {
      gate.Pass();
      return Chapter(i);
    });
  }
  std::atomic<bool> handed{false};
  std::thread more([&] {
    worker.Hand([] { return Chapter(StoreWorker::kBatchChapters); });
    handed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(handed.load());
  EXPECT_TRUE(worker.TakeDone().empty());
  gate.Open();
  more.join();
  EXPECT_TRUE(handed.load());
  worker.Finish();
  EXPECT_EQ(store.ChapterCount(), StoreWorker::kBatchChapters + 1);
}

// What a worker meets comes back to the caller as it was raised, from a
// later call, and ends the handing over.
TEST(StoreWorkerTest, AFailureOnTheWorkerIsRaisedToTheCaller) {
  const std::string path = MakeTempFolder() + "/novel.sqlite";
  ChapterStore store(path, kList);
  StoreWorker worker(store);
  worker.Hand([]() -> MadeChapter { throw Failure("The chapter store is full"); });
  std::string raised;
  try {
    for (size_t i = 1; i < 1000; ++i) {
      worker.Hand([i] { return Chapter(i); });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.Finish();
  } catch (const Failure& failure) {
    raised = failure.message();
  }
  EXPECT_EQ(raised, "The chapter store is full");
}

}  // namespace
}  // namespace pagewick
