/*
 * Fetches the pages of a list of chapters, has them cut and stored by a StoreWorker, and tells the
 * listener the outcomes in job order. The queue drives it through OnPage, OnRetry, OnTurn and
 * MayStart; a chapter whose pages are all in goes through Store to the worker, which runs Make,
 * and TakeMade brings the result back for Tell. The index into jobs_ ties together a page's tag,
 * its open chapter and its outcome. Make runs on the worker, so it reads only jobs_ and shaping_,
 * which must not change while Collect runs.
 */
#include "download/chapter_collector.h"

#include <ctime>
#include <memory>
#include <utility>

#include "base/lossless_gbk.h"
#include "rules/window_reading.h"

namespace pagewick {

ChapterCollector::ChapterCollector(const ChapterShaping& shaping, std::string listAddress,
                                   ChapterStore& store, CollectorListener& listener)
    : shaping_(shaping), listAddress_(std::move(listAddress)), store_(store),
      listener_(listener) {}

bool ChapterCollector::Collect(std::vector<ChapterJob> jobs, PageQueue& queue,
                               const std::atomic<bool>& cancel) {
  jobs_ = std::move(jobs);
  queue_ = &queue;
  open_.clear();
  outcomes_.clear();
  nextTold_ = 0;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    // A chapter stays in open_ until its last page has come or it has failed. Its index serves
    // both as the page's tag and as its place in the queue.
    open_.emplace(i, Chapter());
    queue.Add(i, jobs_[i].address, i);
  }
  StoreWorker worker(store_, StoreWorker::kMakers, sharing_);
  // Declared after the worker and so destroyed before it: on every way out, an exception included,
  // worker_ and queue_ are null before the worker they could point to is gone.
  struct Leaving {
    ChapterCollector* collector;
    ~Leaving() {
      collector->waiting_.clear();
      collector->worker_ = nullptr;
      collector->queue_ = nullptr;
    }
  } leaving{this};
  worker_ = &worker;
  // MayStart refuses new pages while the worker is full, so the queue has to be woken to ask again
  // once there is room.
  worker.OnRoom([&queue] { queue.Wakeup(); });
  const bool complete = queue.Run(*this, cancel);
  // The chapters whose pages all came are stored, also when cancelled, and
  // told: those behind an unfinished chapter last, or a summary would count
  // fewer chapters fetched than the store holds.
  for (StoreWorker::Make& make : waiting_) worker.Hand(std::move(make));
  waiting_.clear();
  worker.Finish();
  TakeMade();
  // With outcomes for 0, 1 and 3 left, TakeMade has told 0 and 1, and this tells 3. Chapter 2,
  // cancelled before its pages came, gets no call.
  Tell(true);
  open_.clear();
  return complete;
}

void ChapterCollector::OnPage(uint64_t tag, PageResult result) {
  listener_.PageArrived();
  const size_t index = static_cast<size_t>(tag);
  auto open = open_.find(index);
  if (open == open_.end()) return;
  Chapter& chapter = open->second;
  if (!result.ok) {
    // The first page's failure is the chapter's; a further page's names it.
    ChapterFailure failure{BodyMisfit::kNone, 0, std::move(result.why), ""};
    if (chapter.chain) failure.pageAddress = LosslessGbkToUtf8(chapter.chain->wanted());
    outcomes_[index] = Outcome{false, {}, false, std::move(failure)};
    open_.erase(open);
    // This failure may be the gap that finished chapters after it were waiting behind.
    Tell();
    return;
  }
  if (!shaping_.paging.chapter.enabled()) {
    // No chain to follow: the page is decoded on the worker too.
    std::vector<std::string> pages = std::move(chapter.pages);
    const size_t bytes = chapter.bytes;
    open_.erase(open);
    Store(index, std::move(pages), bytes, std::move(result));
    return;
  }
  // Decoded here rather than on the worker, because the link to the next page has to be found in
  // the text before the queue can go on.
  const SiteEncoding encoding = EncodingFor(shaping_.encoding, shaping_.site.utf8,
                                            result.contentType, result.body);
  chapter.pages.push_back(PageToLosslessGbk(result.body, encoding));
  result = PageResult();
  chapter.bytes += chapter.pages.back().size();
  // Counts the lossless text, not the bytes received, over all pages so far; a chapter of exactly
  // the limit still passes.
  if (chapter.bytes > shaping_.maxChapterBytes) {
    outcomes_[index] = Outcome{false, {}, false, TooLarge()};
    open_.erase(open);
    Tell();
    return;
  }
  const std::string next =
      ChainOf(index, &chapter).Follow(chapter.pages.back(), shaping_.site.chapterPrefix,
                                      shaping_.paging.chapter.start, shaping_.paging.chapter.end);
  if (!next.empty()) {
    // The chapter's own place in the queue: it goes before the chapters
    // after it.
    queue_->Add(index, next, index);
    return;
  }
  std::vector<std::string> pages = std::move(chapter.pages);
  open_.erase(open);
  // The empty PageResult stands for no page left to decode. The size was checked page by page
  // above, so Make needs no count.
  Store(index, std::move(pages), 0, PageResult());
}

void ChapterCollector::OnRetry(uint64_t tag, int attempt, std::chrono::milliseconds wait,
                               const PageFailure& why) {
  const size_t index = static_cast<size_t>(tag);
  const auto open = open_.find(index);
  const std::string url = open != open_.end() && open->second.chain ? open->second.chain->wanted()
                                                                    : jobs_[index].address;
  listener_.PageRetry(jobs_[index], url, attempt, wait, why);
}

void ChapterCollector::OnTurn() {
  TakeMade();
  HandWaiting();
}

// Finished chapters go to the worker before new pages are asked for, which keeps waiting_ from
// growing while the worker lags behind.
bool ChapterCollector::MayStart() { return HandWaiting() && worker_->HasRoom(); }

bool ChapterCollector::HandWaiting() {
  while (!waiting_.empty() && worker_->HasRoom()) {
    worker_->Hand(std::move(waiting_.front()));
    waiting_.pop_front();
  }
  return waiting_.empty();
}

PageChain& ChapterCollector::ChainOf(size_t index, Chapter* chapter) const {
  if (!chapter->chain) {
    // Following links must end at the list page or at the next chapter, or that chapter's text
    // would be joined to this one.
    std::vector<std::string> stops = {listAddress_};
    if (!jobs_[index].nextAddress.empty()) stops.push_back(jobs_[index].nextAddress);
    chapter->chain.emplace(jobs_[index].address, std::move(stops));
  }
  return *chapter->chain;
}

ChapterFailure ChapterCollector::TooLarge() const {
  return {BodyMisfit::kNone, 0,
          {PageFailureKind::kChapterTooLarge, 0, "", shaping_.maxChapterBytes}, ""};
}

void ChapterCollector::Store(size_t index, std::vector<std::string> pages, size_t bytes,
                             PageResult last) {
  // std::function wants a copyable callable: the pages travel in a shared
  // box and are moved out of it once, on the worker.
  struct Box {
    std::vector<std::string> pages;
    PageResult last;
  };
  auto box = std::make_shared<Box>(Box{std::move(pages), std::move(last)});
  StoreWorker::Make make = [this, index, bytes, box] {
    return Make(index, std::move(box->pages), bytes, std::move(box->last));
  };
  // The backlog goes first, so a chapter never overtakes those already waiting. Without room it is
  // queued instead of holding up the thread that serves the pages.
  if (HandWaiting() && worker_->HasRoom()) {
    worker_->Hand(std::move(make));
  } else {
    waiting_.push_back(std::move(make));
  }
  TakeMade();
}

MadeChapter ChapterCollector::Make(size_t index, std::vector<std::string> pages, size_t bytes,
                                   PageResult last) const {
  MadeChapter made;
  made.index = index;
  // The pages of a chain were made lossless as they came; only the last
  // is made here, in its own buffer.
  bool coded = HoldsCode(pages);
  if (last.ok) {
    const SiteEncoding encoding =
        EncodingFor(shaping_.encoding, shaping_.site.utf8, last.contentType, last.body);
    pages.push_back(std::move(last.body));
    // The call stands before the "||" because it also converts the page in place; the other way
    // round, a true `coded` would skip the conversion.
    coded = MakePageLosslessGbk(&pages.back(), encoding) || coded;
    last = PageResult();
    bytes += pages.back().size();
    if (bytes > shaping_.maxChapterBytes) {
      made.failure = TooLarge();
      return made;
    }
  }
  const ChapterJob& job = jobs_[index];
  StoredChapter& chapter = made.chapter;
  chapter.place = static_cast<int64_t>(job.place);
  chapter.address = job.address;
  FittedChapter fitted = CutChapterPages(pages, shaping_.site, coded);
  if (fitted.misfit != BodyMisfit::kNone) {
    // A page the rules do not fit is no chapter: what the cut would take
    // from it is the page's markup, never the story.
    made.chapter = StoredChapter();
    made.failure = {fitted.misfit, fitted.misfitPage, {}, ""};
    return made;
  }
  ChapterText& text = fitted.text;
  // Has to see the text before its title and body are moved out below. Without a test set, no
  // chapter counts as a placeholder.
  chapter.placeholder = shaping_.isPlaceholder && shaping_.isPlaceholder(text);
  chapter.title = std::move(text.title);
  chapter.body = std::move(text.body);
  chapter.fetchedAt = static_cast<int64_t>(std::time(nullptr));
  // These are the pages in lossless GBK, not the bytes the site sent.
  if (shaping_.keepPages) chapter.pages = std::move(pages);
  made.ok = true;
  made.titleMissing = fitted.titleMissing;
  return made;
}

void ChapterCollector::TakeMade() {
  if (worker_ == nullptr) return;
  std::vector<MadeChapter> made = worker_->TakeDone();
  if (made.empty()) return;
  for (MadeChapter& one : made) {
    // The address is copied before the chapter is moved into its outcome. Collect does not clear
    // stored_, so it gathers addresses over several calls.
    if (one.ok) stored_.insert(one.chapter.address);
    outcomes_[one.index] =
        Outcome{one.ok, std::move(one.chapter), one.titleMissing, std::move(one.failure)};
  }
  Tell();
}

void ChapterCollector::Tell(bool pastGaps) {
  // With nextTold_ at 2 and outcomes for 2, 3 and 5, this tells 2 and 3 and stops with nextTold_
  // at 4; 5 stays until 4 has an outcome or pastGaps is set. Each outcome is erased once told,
  // which frees its chapter text and rules out a second call.
  for (auto it = outcomes_.begin();
       it != outcomes_.end() && (pastGaps || it->first == nextTold_); it = outcomes_.erase(it)) {
    nextTold_ = it->first + 1;
    const ChapterJob& job = jobs_[it->first];
    if (it->second.ok) {
      listener_.ChapterStored(job, it->second.chapter, it->second.titleMissing);
    } else {
      listener_.ChapterFailed(job, it->second.failure);
    }
  }
}

}  // namespace pagewick
