#include "download/parallel_download.h"

#include <algorithm>
#include <map>
#include <utility>

namespace pagewick {

namespace {

// Pages wait in memory until every page before them is reported: counting
// them against the pages in flight keeps the bodies held to `parallel`,
// whatever a site sends.
size_t LookAhead(const DownloadPolicy& policy) { return std::max<size_t>(1, policy.parallel); }

// Holds pages back until those before them are reported, and feeds the
// queue one page further for each page reported.
class InOrder : public PageListener {
 public:
  InOrder(const std::vector<std::string>& urls, PageQueue& queue, PageListener& listener,
          size_t lookAhead)
      : urls_(urls), queue_(queue), listener_(listener), lookAhead_(lookAhead) {}

  void AddUpTo(size_t end) {
    for (end = std::min(end, urls_.size()); added_ < end; ++added_) {
      queue_.Add(added_, urls_[added_], added_);
    }
  }
  void OnPage(uint64_t tag, PageResult result) override {
    finished_.emplace(tag, std::move(result));
    for (auto it = finished_.begin(); it != finished_.end() && it->first == next_;
         it = finished_.erase(it)) {
      listener_.OnPage(next_++, std::move(it->second));
    }
    AddUpTo(next_ + lookAhead_);
  }
  void OnRetry(uint64_t tag, int attempt, std::chrono::milliseconds wait,
               const PageFailure& why) override {
    listener_.OnRetry(tag, attempt, wait, why);
  }

 private:
  const std::vector<std::string>& urls_;
  PageQueue& queue_;
  PageListener& listener_;
  size_t lookAhead_;
  size_t added_ = 0;
  size_t next_ = 0;
  std::map<uint64_t, PageResult> finished_;
};

class OneResult : public PageListener {
 public:
  void OnPage(uint64_t, PageResult result) override { result_ = std::move(result); }
  PageResult result_;
};

}  // namespace

bool DownloadPages(const std::vector<std::string>& urls, const DownloadPolicy& policy,
                   CurlClient& client, PageListener& listener,
                   const std::atomic<bool>& cancel, Pacer* pacer) {
  Pacer own(policy.delay);
  PageQueue queue(client, policy, pacer != nullptr ? *pacer : own);
  InOrder inOrder(urls, queue, listener, LookAhead(policy));
  inOrder.AddUpTo(LookAhead(policy));
  return queue.Run(inOrder, cancel);
}

PageResult FetchOne(CurlClient& client, const std::string& url, const DownloadPolicy& policy,
                    const std::atomic<bool>& cancel, Pacer* pacer) {
  OneResult listener;
  if (!DownloadPages({url}, policy, client, listener, cancel, pacer)) {
    listener.result_.ok = false;
    listener.result_.why = {PageFailureKind::kInterrupted, 0, ""};
  }
  return std::move(listener.result_);
}

}  // namespace pagewick
