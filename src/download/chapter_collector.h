// What a download does with the pages of its chapters: fetch them in list
// order, follow the chapters that a site splits over several pages, cut
// each into a chapter of the store the moment its last page arrives.
#ifndef PAGEWICK_DOWNLOAD_CHAPTER_COLLECTOR_H_
#define PAGEWICK_DOWNLOAD_CHAPTER_COLLECTOR_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "download/page_queue.h"
#include "download/store_worker.h"
#include "fetch/page_text.h"
#include "rules/chapter.h"
#include "rules/page_chain.h"
#include "rules/paged_chapter.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"
#include "store/chapter_store.h"

namespace pagewick {

// One chapter to fetch.
struct ChapterJob {
  size_t place = 0;         // 1-based place in the list
  std::string address;      // as made from the list (GBK)
  std::string nextAddress;  // the next chapter's address in the list, "" for the last
};

// What shapes a chapter out of its pages.
struct ChapterShaping {
  SiteRules site;
  PagingRules paging;
  EncodingChoice encoding = EncodingChoice::kRules;
  bool keepPages = false;  // store the pages too, so other rules can cut them again
  // The most a chapter's pages may hold together: a chapter past it fails,
  // so a site cannot make a chain of pages grow without end.
  size_t maxChapterBytes = size_t{64} << 20;
  // Whether a chapter's text is a site's placeholder; may be empty (none is).
  std::function<bool(const ChapterText&)> isPlaceholder;
};

// What the collector tells, chapter by chapter in list order, on the
// collecting thread.
class CollectorListener {
 public:
  virtual ~CollectorListener() = default;
  // The chapter is in the store; `chapter` carries its title and marks, not
  // its body or pages. `titleMissing`: its first page lacks a title marker,
  // so its title is empty.
  virtual void ChapterStored(const ChapterJob& job, const StoredChapter& chapter,
                             bool titleMissing) = 0;
  // A page of the chapter failed after its last try, or does not fit the
  // body markers; the chapter is not stored.
  virtual void ChapterFailed(const ChapterJob& job, const ChapterFailure& failure) = 0;
  // A try of a page of the chapter failed and is made again after `wait`.
  virtual void PageRetry(const ChapterJob& /*job*/, const std::string& /*url*/, int /*attempt*/,
                         std::chrono::milliseconds /*wait*/, const PageFailure& /*why*/) {}
  // One more page arrived (any chapter's, failed ones included).
  virtual void PageArrived() {}
};

// Fetches chapters through a PageQueue: a chapter's further pages take the
// chapter's own place in the queue, so the chapters before it finish first
// and an interrupted run leaves the chapters of the list's beginning done,
// with at most the pages in flight lost. Each chapter is handed to a
// StoreWorker as soon as its chain has ended (no next link, a link to the
// next chapter or to the list, a page seen before, kMaxChainPages), whatever
// the order chapters end in: it is cut, cleaned and stored there, in batches,
// while the queue goes on fetching. While the worker has no room, a chapter
// whose pages came waits here and the queue starts no new request, so the
// fetching never waits for the store, and a run killed at any moment
// fetches again at most the pages in flight (those waiting here among
// them, no more than the requests that were in flight) and one batch
// (StoreWorker's kill safety). The listener hears of a chapter once it is
// committed, in list order, on the collecting thread; when the run ends
// with a chapter unfinished, the chapters stored behind it are told last,
// past the gap, for they are in the store all the same.
class ChapterCollector : private PageListener {
 public:
  // `listAddress` stops every chain. The references must outlive the
  // collector.
  ChapterCollector(const ChapterShaping& shaping, std::string listAddress, ChapterStore& store,
                   CollectorListener& listener);

  // Fetches `jobs` through `queue` (which must be empty). Returns false when
  // `cancel` ended it: unfinished chapters are dropped, the chapters whose
  // pages had all arrived are stored, and the listener has heard of every
  // chapter before the first unfinished one. Raises Failure when the store
  // cannot take a chapter. While it runs, the store is used only on the
  // collector's own thread.
  bool Collect(std::vector<ChapterJob> jobs, PageQueue& queue, const std::atomic<bool>& cancel);

  // The addresses stored by this collector.
  const std::unordered_set<std::string>& stored() const { return stored_; }
  // Lets another thread read the store during Collect (StoreWorker's
  // Sharing); call before Collect.
  void ShareStore(StoreWorker::Sharing sharing) { sharing_ = std::move(sharing); }

 private:
  struct Chapter {
    // Made when the chapter's first page came: making one for every chapter
    // of a long list held back the run's first request.
    std::optional<PageChain> chain;
    std::vector<std::string> pages;
    size_t bytes = 0;
  };
  // What became of a chapter, held until every chapter before it is told.
  struct Outcome {
    bool ok = false;
    StoredChapter chapter;
    bool titleMissing = false;
    ChapterFailure failure;
  };

  void OnPage(uint64_t tag, PageResult result) override;
  void OnRetry(uint64_t tag, int attempt, std::chrono::milliseconds wait,
               const PageFailure& why) override;
  void OnTurn() override;
  bool MayStart() override;
  // Hands over the chapters waiting for room while there is room; true
  // when none waits any more.
  bool HandWaiting();
  // Hands the chapter to the worker: its decoded `pages` of `bytes`, and
  // when `last` is ok, its last page as it came, to be decoded there.
  void Store(size_t index, std::vector<std::string> pages, size_t bytes, PageResult last);
  // Runs on the worker.
  MadeChapter Make(size_t index, std::vector<std::string> pages, size_t bytes,
                   PageResult last) const;
  ChapterFailure TooLarge() const;
  // The chain of the chapter `index`, made on the first call.
  PageChain& ChainOf(size_t index, Chapter* chapter) const;
  void TakeMade();
  // Tells the outcomes from nextTold_ on, in order, up to the first gap or,
  // with `pastGaps`, all of them.
  void Tell(bool pastGaps = false);

  const ChapterShaping& shaping_;
  std::string listAddress_;
  ChapterStore& store_;
  CollectorListener& listener_;
  PageQueue* queue_ = nullptr;
  StoreWorker* worker_ = nullptr;
  StoreWorker::Sharing sharing_;
  std::deque<StoreWorker::Make> waiting_;  // made ready, waiting for the worker's room
  std::vector<ChapterJob> jobs_;
  std::map<size_t, Chapter> open_;      // by job index: chapters with a page on the way
  std::map<size_t, Outcome> outcomes_;  // by job index
  size_t nextTold_ = 0;
  std::unordered_set<std::string> stored_;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_CHAPTER_COLLECTOR_H_
