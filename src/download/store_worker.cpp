#include "download/store_worker.h"

#include <utility>

namespace pagewick {

StoreWorker::StoreWorker(ChapterStore& store) : store_(store), thread_([this] { Loop(); }) {}

StoreWorker::~StoreWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StoreWorker::RethrowLocked() {
  if (error_) std::rethrow_exception(error_);
}

void StoreWorker::Hand(Make make) {
  std::unique_lock<std::mutex> lock(mutex_);
  committed_.wait(lock, [&] { return error_ || uncommitted_ < kBatchChapters; });
  RethrowLocked();
  todo_.push_back({std::move(make), Clock::now()});
  ++uncommitted_;
  lock.unlock();
  wake_.notify_one();
}

std::vector<MadeChapter> StoreWorker::TakeDone() {
  std::lock_guard<std::mutex> lock(mutex_);
  RethrowLocked();
  return std::exchange(done_, {});
}

void StoreWorker::Finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finishing_ = true;
    wake_.notify_all();
    committed_.wait(lock, [&] { return ended_; });
  }
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  RethrowLocked();
}

void StoreWorker::Commit(std::vector<MadeChapter>* batch) {
  std::vector<StoredChapter> chapters;
  chapters.reserve(batch->size());
  for (MadeChapter& made : *batch) {
    if (made.ok) chapters.push_back(std::move(made.chapter));
  }
  store_.PutAll(chapters);
  // Back to the told form: the title is all a listener needs, and the
  // bodies of many chapters would add up while they wait to be told.
  size_t stored = 0;
  for (MadeChapter& made : *batch) {
    if (!made.ok) continue;
    made.chapter = std::move(chapters[stored++]);
    made.chapter.body.clear();
    made.chapter.body.shrink_to_fit();
    made.chapter.pages.clear();
  }
}

void StoreWorker::Loop() {
  std::vector<MadeChapter> batch;
  size_t batchBytes = 0;
  Clock::time_point due;  // when the batch must be committed
  std::unique_lock<std::mutex> lock(mutex_);
  try {
    while (!stopping_) {
      // A batch grows only while chapters wait to be made: a worker that
      // keeps up commits each chapter at once, one that falls behind a fast
      // site shares a commit among many.
      if (!batch.empty() && (todo_.empty() || batch.size() >= kBatchChapters ||
                             batchBytes >= kBatchBytes || Clock::now() >= due)) {
        lock.unlock();
        Commit(&batch);
        lock.lock();
        uncommitted_ -= batch.size();
        for (MadeChapter& made : batch) done_.push_back(std::move(made));
        batch.clear();
        batchBytes = 0;
        committed_.notify_all();
        continue;
      }
      if (todo_.empty()) {
        if (finishing_) break;
        wake_.wait(lock);
        continue;
      }
      Work work = std::move(todo_.front());
      todo_.pop_front();
      if (batch.empty()) due = work.handedAt + kBatchAge;
      lock.unlock();
      MadeChapter made = work.make();
      work.make = nullptr;
      batchBytes += made.chapter.body.size() + made.chapter.title.size();
      for (const std::string& page : made.chapter.pages) batchBytes += page.size();
      batch.push_back(std::move(made));
      lock.lock();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    error_ = std::current_exception();
  }
  ended_ = true;
  committed_.notify_all();
}

}  // namespace pagewick
