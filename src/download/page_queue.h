// The companion's parallel fetching: pages wait in a queue ordered by the
// caller's priority and are fetched several at once, with retries and a
// polite pace per host.
#ifndef PAGEWICK_DOWNLOAD_PAGE_QUEUE_H_
#define PAGEWICK_DOWNLOAD_PAGE_QUEUE_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "download/download_policy.h"
#include "fetch/curl_client.h"

namespace pagewick {

// The earliest start of the next request to each host, kept across queues,
// so that every request to a site keeps the pace: list pages, chapter pages
// and retries alike, in one run or in several one after another. The pace
// is what the site sees: the interval runs from a request's start, and from
// when it was sent when that was later (a request that first had to
// connect).
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Pacer(std::chrono::milliseconds interval = std::chrono::milliseconds(0))
      : interval_(interval) {}

  std::chrono::milliseconds interval() const { return interval_; }
  void set_interval(std::chrono::milliseconds interval) { interval_ = interval; }

  // When a request to `host` may start.
  Clock::time_point FreeAt(const std::string& host) const;
  // A request to `host` started at `now`.
  void Started(const std::string& host, Clock::time_point now);
  // A request to `host` was sent at `at`: the next may start no sooner than
  // the interval after that.
  void Sent(const std::string& host, Clock::time_point at);

 private:
  std::chrono::milliseconds interval_;
  std::map<std::string, Clock::time_point> freeAt_;
};

// What a queue reports. Every call comes on the fetching thread, from
// inside PageQueue::Run.
class PageListener {
 public:
  virtual ~PageListener() = default;
  // The page added with `tag` is finished, ok or failed after its last
  // try. The listener may add further pages to the queue from here.
  virtual void OnPage(uint64_t tag, PageResult result) = 0;
  // Try `attempt` (1 = the first) of the page failed as `why` says; the
  // next starts after `wait`.
  virtual void OnRetry(uint64_t /*tag*/, int /*attempt*/, std::chrono::milliseconds /*wait*/,
                       const PageFailure& /*why*/) {}
  // One turn of the loop is over: at least every 100 ms while it runs, and
  // after every batch of replies. A listener that hands pages to another
  // thread hears back from it here.
  virtual void OnTurn() {}
  // Whether another request may start now. A listener whose pages cannot
  // be handed on says no: the requests in flight go on and report, no new
  // one starts until it says yes again, which it tells through
  // PageQueue::Wakeup() when that comes from another thread.
  virtual bool MayStart() { return true; }
};

// What a finished try means for the page.
enum class TryVerdict { kDone, kRetry, kFail };

// A 2xx response is done; connection failures, time-outs, 5xx and 429 are
// worth another try; everything else (404, other 4xx, a refused redirect, a
// certificate refused, a page past a limit of HttpOptions) fails at once.
// FailureOf says why for the last two.
TryVerdict JudgeTry(const HttpReply& reply);

// What went wrong with `reply`, as a value (kind kNone for a 2xx).
PageFailure FailureOf(const HttpReply& reply);

// The wait before try `attempt` + 1: Retry-After when the reply gave one
// (capped), else backoff * 2^(attempt-1) capped, with jitter taking it to a
// random point of its upper half. `random01` lies in [0, 1).
std::chrono::milliseconds RetryWait(const DownloadPolicy& policy, int attempt,
                                    long long retryAfterSeconds, double random01);

// Fetches the pages added to it through `client`: at most policy.parallel
// at once; of the pages that may start, always the one of the lowest order
// (ties: the one added first), so a caller that gives a chapter's further
// pages the chapter's own order finishes chapters in list order; each host
// paced by `pacer` (policy.delay is not used here: the pacer's interval
// is), and with an interval, no request to a host starts while an earlier
// one to it is still connecting, so two requests never reach a site closer
// than the interval because the first waited for its connection; failed
// tries retried as JudgeTry and RetryWait say.
class PageQueue {
 public:
  // The references must outlive the queue.
  PageQueue(CurlClient& client, const DownloadPolicy& policy, Pacer& pacer);
  ~PageQueue();
  PageQueue(const PageQueue&) = delete;
  PageQueue& operator=(const PageQueue&) = delete;

  // Queues a page. `tag` is the caller's and comes back with the page.
  void Add(uint64_t tag, std::string url, uint64_t order);

  // Fetches until every page added (before or during the run) has been
  // reported, each once. Returns true then, false when `cancel` became true
  // first: pages in flight are dropped at once, nothing more is reported and
  // the queue is empty afterwards. `cancel` may be set from a signal handler
  // or another thread; it is looked at least every 100 ms.
  bool Run(PageListener& listener, const std::atomic<bool>& cancel);

  // Pages added and not yet reported.
  size_t pending() const;

  // Makes a running Run() look again at once, not at its next turn: what
  // the listener's MayStart() says, for one. Safe from any thread.
  void Wakeup();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_PAGE_QUEUE_H_
