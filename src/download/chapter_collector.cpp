#include "download/chapter_collector.h"

#include <ctime>
#include <utility>

#include "base/lossless_gbk.h"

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
    std::vector<std::string> stops = {listAddress_};
    if (!jobs_[i].nextAddress.empty()) stops.push_back(jobs_[i].nextAddress);
    open_.emplace(i, Chapter{PageChain(jobs_[i].address, std::move(stops)), {}});
    queue.Add(i, jobs_[i].address, i);
  }
  const bool complete = queue.Run(*this, cancel);
  // What was held back behind an unfinished chapter is stored already; it
  // is told only when no chapter before it is missing.
  open_.clear();
  queue_ = nullptr;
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
    std::string reason = result.failure;
    if (!chapter.pages.empty()) {
      reason = LosslessGbkToUtf8(chapter.chain.wanted()) + ": " + reason;
    }
    outcomes_[index] =
        Outcome{false, {}, false, {BodyMisfit::kNone, 0, std::move(reason), std::move(result.why)}};
    open_.erase(open);
    Tell();
    return;
  }
  const SiteEncoding encoding = EncodingFor(shaping_.encoding, shaping_.site.utf8,
                                            result.contentType, result.body);
  chapter.pages.push_back(PageToLosslessGbk(result.body, encoding));
  result = PageResult();
  chapter.bytes += chapter.pages.back().size();
  if (chapter.bytes > shaping_.maxChapterBytes) {
    outcomes_[index] =
        Outcome{false, {}, false,
                {BodyMisfit::kNone, 0,
                 "chapter larger than " + std::to_string(shaping_.maxChapterBytes >> 20) +
                     " MB over its pages",
                 {PageFailureKind::kLimit, 0, ""}}};
    open_.erase(open);
    Tell();
    return;
  }
  const std::string next =
      shaping_.paging.chapter.enabled()
          ? chapter.chain.Follow(chapter.pages.back(), shaping_.site.chapterPrefix,
                                 shaping_.paging.chapter.start, shaping_.paging.chapter.end)
          : std::string();
  if (!next.empty()) {
    // The chapter's own place in the queue: it goes before the chapters
    // after it.
    queue_->Add(index, next, index);
    return;
  }
  std::vector<std::string> pages = std::move(chapter.pages);
  open_.erase(open);
  Store(index, std::move(pages));
}

void ChapterCollector::OnRetry(uint64_t tag, int attempt, std::chrono::milliseconds wait,
                               const std::string& reason) {
  const size_t index = static_cast<size_t>(tag);
  const auto open = open_.find(index);
  const std::string url = open != open_.end() ? open->second.chain.wanted() : jobs_[index].address;
  listener_.PageRetry(jobs_[index], url, attempt, wait, reason);
}

void ChapterCollector::Store(size_t index, std::vector<std::string> pages) {
  const ChapterJob& job = jobs_[index];
  StoredChapter chapter;
  chapter.place = static_cast<int64_t>(job.place);
  chapter.address = job.address;
  FittedChapter fitted = CutChapterPages(pages, shaping_.site);
  if (fitted.misfit != BodyMisfit::kNone) {
    // A page the rules do not fit is no chapter: what the cut would take
    // from it is the page's markup, never the story.
    outcomes_[index] = Outcome{false, {}, false, {fitted.misfit, fitted.misfitPage, "", {}}};
    Tell();
    return;
  }
  ChapterText& text = fitted.text;
  chapter.placeholder = shaping_.isPlaceholder && shaping_.isPlaceholder(text);
  chapter.title = std::move(text.title);
  chapter.body = std::move(text.body);
  chapter.fetchedAt = static_cast<int64_t>(std::time(nullptr));
  if (shaping_.keepPages) chapter.pages = std::move(pages);
  store_.Put(chapter);
  stored_.insert(chapter.address);
  // Held until the chapters before it are told: the title is all a
  // listener needs, and the bodies of many chapters would add up.
  chapter.pages.clear();
  chapter.body.clear();
  outcomes_[index] = Outcome{true, std::move(chapter), fitted.titleMissing, {}};
  Tell();
}

void ChapterCollector::Tell() {
  for (auto it = outcomes_.begin(); it != outcomes_.end() && it->first == nextTold_;
       it = outcomes_.erase(it)) {
    ++nextTold_;
    const ChapterJob& job = jobs_[it->first];
    if (it->second.ok) {
      listener_.ChapterStored(job, it->second.chapter, it->second.titleMissing);
    } else {
      listener_.ChapterFailed(job, it->second.failure);
    }
  }
}

}  // namespace pagewick
