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

// Of a large chapter's size: 300 of them pass StoreWorker::kCheckpointBytes
// twice and ChapterStore::kLogPages once, so the store is checkpointed
// beside the commits and its log starts again.
MadeChapter Chapter(size_t index) {
  MadeChapter made;
  made.index = index;
  made.ok = true;
  made.chapter.place = static_cast<int64_t>(index) + 1;
  made.chapter.address = "/book/" + std::to_string(index) + ".html";
  made.chapter.title = "title " + std::to_string(index);
  made.chapter.body = std::string(60000, 'a' + index % 26);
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

// Waits for the worker's room as the fetching loop does: told through
// OnRoom, never by looking again and again.
class RoomWait {
 public:
  explicit RoomWait(StoreWorker& worker) : worker_(worker) {
    worker.OnRoom([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      told_ = true;
      changed_.notify_all();
    });
  }
  // False when no room came within ten seconds.
  bool ForRoom() {
    while (!worker_.HasRoom()) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return told_; })) return false;
      told_ = false;
    }
    return true;
  }

 private:
  StoreWorker& worker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool told_ = false;
};

TEST(StoreWorkerTest, EveryChapterHandedOverIsStoredAndToldOnce) {
  const std::string path = MakeTempFolder() + "/novel.sqlite";
  ChapterStore store(path, kList);
  std::vector<MadeChapter> told;
  {
    StoreWorker worker(store);
    RoomWait wait(worker);
    for (size_t i = 0; i < 300; ++i) {
      ASSERT_TRUE(wait.ForRoom()) << i;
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
// committed, so a worker that falls behind holds the fetching back; but
// handing over never waits, and the caller is told when room comes.
TEST(StoreWorkerTest, NoRoomWhileABatchIsUncommittedAndTheRoomIsTold) {
  const std::string path = MakeTempFolder() + "/novel.sqlite";
  ChapterStore store(path, kList);
  Gate gate;
  StoreWorker worker(store);
  RoomWait wait(worker);
  for (size_t i = 0; i < StoreWorker::kBatchChapters; ++i) {
    ASSERT_TRUE(worker.HasRoom()) << i;
    worker.Hand([i, &gate] {
      gate.Pass();
      return Chapter(i);
    });
  }
  EXPECT_FALSE(worker.HasRoom());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(worker.HasRoom());
  EXPECT_TRUE(worker.TakeDone().empty());
  // Past the room, as the end of a run hands what waited: at once.
  const auto before = std::chrono::steady_clock::now();
  worker.Hand([] { return Chapter(StoreWorker::kBatchChapters); });
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
  gate.Open();
  EXPECT_TRUE(wait.ForRoom());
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
  raised.clear();
  try {
    worker.HasRoom();
  } catch (const Failure& failure) {
    raised = failure.message();
  }
  EXPECT_EQ(raised, "The chapter store is full");
}

}  // namespace
}  // namespace pagewick
