#include "download/store_worker.h"

#include <algorithm>
#include <utility>

namespace pagewick {

StoreWorker::StoreWorker(ChapterStore& store, size_t makers)
    : StoreWorker(store, makers, Sharing()) {}

StoreWorker::StoreWorker(ChapterStore& store, size_t makers, Sharing sharing)
    : store_(store), sharing_(std::move(sharing)) {
  running_ = std::max<size_t>(1, makers);
  for (size_t i = 0; i < running_; ++i) threads_.emplace_back([this] { Loop(); });
}

StoreWorker::~StoreWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void StoreWorker::RethrowLocked() {
  if (error_) std::rethrow_exception(error_);
}

bool StoreWorker::HasRoom() {
  std::lock_guard<std::mutex> lock(mutex_);
  RethrowLocked();
  if (uncommitted_ < kBatchChapters) return true;
  roomWanted_ = true;
  return false;
}

void StoreWorker::Hand(Make make) {
  std::unique_lock<std::mutex> lock(mutex_);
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
    ended_.wait(lock, [&] { return running_ == 0; });
  }
  for (std::thread& thread : threads_) thread.join();
  std::lock_guard<std::mutex> lock(mutex_);
  RethrowLocked();
  if (uncopied_ > 0) store_.StartCheckpoint();
}

void StoreWorker::Commit(std::vector<MadeChapter>* batch) {
  std::vector<StoredChapter> chapters;
  chapters.reserve(batch->size());
  for (MadeChapter& made : *batch) {
    if (made.ok) chapters.push_back(std::move(made.chapter));
  }
  if (sharing_.lock != nullptr) {
    std::lock_guard<std::mutex> reading(*sharing_.lock);
    store_.PutAll(chapters);
  } else {
    store_.PutAll(chapters);
  }
  if (sharing_.committed) {
    std::vector<std::string> addresses;
    addresses.reserve(chapters.size());
    for (const StoredChapter& chapter : chapters) addresses.push_back(chapter.address);
    sharing_.committed(addresses);
  }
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
  std::unique_lock<std::mutex> lock(mutex_);
  try {
    while (!stopping_ && !error_) {
      // A batch grows only while chapters wait to be made: a worker that
      // keeps up commits each chapter at once, one that falls behind a fast
      // site shares a commit among many. One thread commits at a time, the
      // others go on making chapters meanwhile.
      if (!batch_.empty() && !committing_ &&
          (todo_.empty() || batch_.size() >= kBatchChapters ||
           batchBytes_ >= kBatchBytes || Clock::now() >= due_)) {
        std::vector<MadeChapter> batch = std::exchange(batch_, {});
        const size_t bytes = std::exchange(batchBytes_, 0);
        committing_ = true;
        lock.unlock();
        Commit(&batch);
        uncopied_ += bytes;
        if (uncopied_ >= kCheckpointBytes) {
          uncopied_ = 0;
          store_.StartCheckpoint();
        }
        lock.lock();
        committing_ = false;
        uncommitted_ -= batch.size();
        for (MadeChapter& made : batch) done_.push_back(std::move(made));
        wake_.notify_all();
        if (roomWanted_ && uncommitted_ < kBatchChapters) {
          roomWanted_ = false;
          if (onRoom_) {
            lock.unlock();
            onRoom_();
            lock.lock();
          }
        }
        continue;
      }
      if (todo_.empty()) {
        if (finishing_ && making_ == 0 && !committing_ && batch_.empty()) break;
        wake_.wait(lock);
        continue;
      }
      Work work = std::move(todo_.front());
      todo_.pop_front();
      ++making_;
      lock.unlock();
      MadeChapter made = work.make();
      work.make = nullptr;
      size_t bytes = made.chapter.body.size() + made.chapter.title.size();
      for (const std::string& page : made.chapter.pages) bytes += page.size();
      lock.lock();
      --making_;
      due_ = batch_.empty() ? work.handedAt + kBatchAge
                            : std::min(due_, work.handedAt + kBatchAge);
      batch_.push_back(std::move(made));
      batchBytes_ += bytes;
      // Whoever is free may commit now.
      wake_.notify_all();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    if (!error_) error_ = std::current_exception();
    wake_.notify_all();
  }
  --running_;
  ended_.notify_all();
  // A caller waiting for room hears of the failure, which HasRoom raises.
  if (onRoom_ && error_) {
    lock.unlock();
    onRoom_();
  }
}

}  // namespace pagewick
