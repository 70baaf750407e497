// Stores a download's chapters beside its transfers: what turns a chapter's
// pages into a chapter (decoding, cutting, cleaning) and the store's writes
// run on threads of their own, so the fetching loop is not held up by them.
#ifndef PAGEWICK_DOWNLOAD_STORE_WORKER_H_
#define PAGEWICK_DOWNLOAD_STORE_WORKER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/download_policy.h"
#include "rules/paged_chapter.h"
#include "store/chapter_store.h"

namespace pagewick {

// Why a chapter was not stored: a page that could not be had (`why`), or a
// page that the body markers do not fit.
struct ChapterFailure {
  BodyMisfit misfit = BodyMisfit::kNone;
  size_t page = 0;  // the 1-based page lacking a body marker
  PageFailure why;  // a page that could not be had
  // The further page of the chapter that could not be had (UTF-8); "" when
  // it was the chapter's own address.
  std::string pageAddress;
};

// What became of one chapter handed to the worker.
struct MadeChapter {
  size_t index = 0;       // the caller's
  bool ok = false;        // `chapter` is to be stored; else `failure` tells why not
  StoredChapter chapter;  // once told: its title and marks, without body or pages
  bool titleMissing = false;  // its first page lacks a title marker
  ChapterFailure failure;
};

// Worker threads that make chapters and write them to a store in
// batches, one transaction each. A batch is committed as soon as no chapter
// waits to be made, so a batch grows only while the worker falls behind the
// transfers; and at the latest when it holds kBatchChapters chapters or
// kBatchBytes of text, or when its first chapter was handed over kBatchAge
// ago. Kill safety: the caller hands a chapter over only while HasRoom(),
// so at no moment are more than kBatchChapters handed-over chapters
// uncommitted, and a process killed at any moment (SIGKILL included) loses
// at most one batch of chapters besides those still on the way, at most
// kBatchChapters or kBatchAge of work. Handing over never waits: a caller
// that finds no room keeps its chapter and hears of room through OnRoom.
//
// The store is checkpointed beside the commits every kCheckpointBytes
// committed and once more when all is committed (ChapterStore::
// StartCheckpoint), so no commit waits for the log to be copied and
// synced, and closing the store finds little left to copy.
//
// HasRoom, Hand, TakeDone and Finish are called from one thread, the
// caller's; the store is used only by the worker from construction to
// Finish() or destruction (or, with Sharing's lock, by whoever holds it),
// and must outlive the worker.
class StoreWorker {
 public:
  // What lets another thread read the store while the worker writes it.
  struct Sharing {
    // Held by the worker whenever it uses the store's connection; a reader
    // holds it too, briefly, so a commit waits for one read at most.
    std::mutex* lock = nullptr;
    // Told on the committing thread, right after each commit, of the
    // addresses it stored; it must return at once.
    std::function<void(const std::vector<std::string>& addresses)> committed;
  };

  static constexpr size_t kBatchChapters = 64;
  static constexpr std::chrono::milliseconds kBatchAge{250};
  static constexpr size_t kBatchBytes = size_t{16} << 20;
  // Measured on 2,000 pages of 25 KB from a loopback nginx, eight at once: a
  // third thread saved 6 % of the time for 7 % more CPU, a fourth nothing.
  // Two leave the rest of a machine to its user.
  static constexpr size_t kMakers = 2;
  // Measured on the same site: checkpoints every 2 MB cost 10 % more CPU
  // than every 8 MB, and the log still restarts (at 16 MB, ChapterStore::
  // kLogPages) after two of them.
  static constexpr size_t kCheckpointBytes = size_t{8} << 20;

  // Makes the chapter; runs on one of the worker's threads, beside others.
  using Make = std::function<MadeChapter()>;

  // `makers` threads make chapters side by side (at least one); one of them
  // at a time commits.
  explicit StoreWorker(ChapterStore& store, size_t makers = kMakers);
  // The same, sharing the store as `sharing` says.
  StoreWorker(ChapterStore& store, size_t makers, Sharing sharing);
  // Drops what is not committed yet and ends the threads.
  ~StoreWorker();
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  // Whether a chapter may be handed over now: fewer than kBatchChapters
  // handed over are uncommitted. When not, the call given to OnRoom is
  // made once room comes. Rethrows as Hand does.
  bool HasRoom();

  // Called on a worker thread, without waiting, when room comes after
  // HasRoom() said there was none: a caller that waits in a poll wakes up
  // there. Set before the first Hand.
  void OnRoom(std::function<void()> call) { onRoom_ = std::move(call); }

  // Hands a chapter over and returns at once; the caller keeps to
  // HasRoom(), but Finish() may follow chapters handed over without room.
  // Rethrows what the worker met (a Failure of the store) instead; nothing
  // more is taken after that.
  void Hand(Make make);

  // The chapters committed (and those that failed to be made) since the
  // last call, in no particular order. Rethrows as Hand does.
  std::vector<MadeChapter> TakeDone();

  // Makes and commits everything handed over, then ends the threads.
  // Rethrows as Hand does.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  struct Work {
    Make make;
    Clock::time_point handedAt;
  };

  void Loop();
  void Commit(std::vector<MadeChapter>* batch);
  void RethrowLocked();

  ChapterStore& store_;
  Sharing sharing_;
  std::mutex mutex_;
  std::condition_variable wake_;       // the threads: work, a batch, finishing, stopping
  std::condition_variable ended_;      // the caller: the threads are ending
  std::deque<Work> todo_;
  std::vector<MadeChapter> batch_;     // made, not yet committed
  size_t batchBytes_ = 0;
  size_t uncopied_ = 0;  // bytes committed since the last checkpoint; the committer's
  Clock::time_point due_;              // when batch_ must be committed
  std::vector<MadeChapter> done_;      // committed, not yet taken
  size_t uncommitted_ = 0;  // handed over, not yet committed
  bool roomWanted_ = false;  // HasRoom() said no since the last room
  std::function<void()> onRoom_;
  size_t making_ = 0;       // threads making a chapter
  bool committing_ = false;
  size_t running_ = 0;      // threads not ended
  bool finishing_ = false;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_STORE_WORKER_H_
