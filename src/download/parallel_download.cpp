#include "download/parallel_download.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <random>

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string ErrorReason(const HttpReply& reply) {
  switch (reply.error) {
    case TransferError::kConnect: return "connection failed: " + reply.errorText;
    case TransferError::kTimeout: return "timed out: " + reply.errorText;
    case TransferError::kTls: return "TLS refused: " + reply.errorText;
    case TransferError::kRedirectRefused: return "redirect refused: " + reply.errorText;
    default: return reply.errorText;
  }
}

struct Waiting {
  size_t index;
  int attempt;  // tries made so far
  Clock::time_point readyAt;
};

}  // namespace

TryVerdict JudgeTry(const HttpReply& reply, std::string* reason) {
  if (reply.error != TransferError::kNone) {
    *reason = ErrorReason(reply);
    return reply.error == TransferError::kConnect || reply.error == TransferError::kTimeout
               ? TryVerdict::kRetry
               : TryVerdict::kFail;
  }
  if (reply.status >= 200 && reply.status <= 299) return TryVerdict::kDone;
  *reason = "HTTP " + std::to_string(reply.status);
  return reply.status == 429 || (reply.status >= 500 && reply.status <= 599) ? TryVerdict::kRetry
                                                                             : TryVerdict::kFail;
}

milliseconds RetryWait(const DownloadPolicy& policy, int attempt, long long retryAfterSeconds,
                       double random01) {
  if (retryAfterSeconds >= 0) {
    const long long capped = std::min<long long>(retryAfterSeconds * 1000,
                                                 policy.retryAfterCap.count());
    return milliseconds(capped);
  }
  long long wait = policy.backoff.count();
  for (int i = 1; i < attempt && wait < policy.backoffCap.count(); ++i) wait *= 2;
  wait = std::min<long long>(wait, policy.backoffCap.count());
  // "Equal jitter": never less than half the computed wait, so retries of
  // many pages spread out without collapsing to zero.
  return milliseconds(wait / 2 + static_cast<long long>((wait - wait / 2) * random01));
}

bool DownloadPages(const std::vector<std::string>& urls, const DownloadPolicy& policy,
                   CurlClient& client, DownloadListener& listener,
                   const std::atomic<bool>& cancel) {
  std::mt19937 random(policy.seed ? policy.seed : std::random_device{}());
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const size_t parallel = std::max<size_t>(1, policy.parallel);

  std::deque<Waiting> retries;  // ordered by readyAt
  size_t nextFresh = 0;         // first page never tried
  size_t nextReport = 0;        // first page not reported yet (in list order)
  size_t reported = 0;          // pages reported
  std::map<size_t, PageResult> finished;
  std::map<uint64_t, Waiting> inFlight;  // by transfer id
  std::map<std::string, Clock::time_point> hostFree;  // earliest next start per host

  auto hostReady = [&](size_t index, Clock::time_point now, Clock::time_point* when) {
    const auto found = hostFree.find(CurlClient::HostOf(urls[index]));
    *when = found == hostFree.end() ? now : found->second;
    return *when <= now;
  };

  // Every page begun and not yet reported, however it waits: in list order
  // a page that finished waits here for the pages before it, so counting
  // them keeps the bodies held at `parallel`, and a page waiting for its
  // retry keeps its place, so the page the others wait for always has one.
  auto taken = [&] { return inFlight.size() + retries.size() + finished.size(); };

  while (reported < urls.size()) {
    if (cancel.load()) {
      client.AbortAll();
      return false;
    }
    Clock::time_point now = Clock::now();
    Clock::time_point wakeAt = now + milliseconds(100);
    // Start what may start: due retries first, then pages in list order.
    while (inFlight.size() < parallel) {
      std::optional<Waiting> next;
      if (!retries.empty() && retries.front().readyAt <= now) {
        next = retries.front();
      } else if (nextFresh < urls.size() && (!policy.inListOrder || taken() < parallel)) {
        next = Waiting{nextFresh, 0, now};
      } else {
        if (!retries.empty()) wakeAt = std::min(wakeAt, retries.front().readyAt);
        break;
      }
      Clock::time_point hostAt;
      if (!hostReady(next->index, now, &hostAt)) {
        wakeAt = std::min(wakeAt, hostAt);
        break;
      }
      if (next->attempt > 0) retries.pop_front(); else ++nextFresh;
      hostFree[CurlClient::HostOf(urls[next->index])] = now + policy.delay;
      inFlight.emplace(client.Start(urls[next->index]), *next);
    }
    const auto wait = std::max(milliseconds(0),
                               std::chrono::duration_cast<milliseconds>(wakeAt - now));
    for (HttpReply& reply : client.Run(wait)) {
      auto found = inFlight.find(reply.id);
      if (found == inFlight.end()) continue;
      Waiting page = found->second;
      inFlight.erase(found);
      ++page.attempt;
      std::string reason;
      TryVerdict verdict = JudgeTry(reply, &reason);
      if (verdict == TryVerdict::kRetry && page.attempt > policy.retries) verdict = TryVerdict::kFail;
      if (verdict == TryVerdict::kRetry) {
        const milliseconds delay =
            RetryWait(policy, page.attempt, reply.retryAfterSeconds, uniform(random));
        listener.OnRetry(page.index, page.attempt, delay, reason);
        page.readyAt = Clock::now() + delay;
        const auto at = std::upper_bound(
            retries.begin(), retries.end(), page,
            [](const Waiting& a, const Waiting& b) { return a.readyAt < b.readyAt; });
        retries.insert(at, page);
        continue;
      }
      PageResult result;
      result.ok = verdict == TryVerdict::kDone;
      result.status = reply.status;
      result.attempts = page.attempt;
      result.failure = std::move(reason);
      if (result.ok) {
        result.body = std::move(reply.body);
        result.contentType = std::move(reply.contentType);
      }
      if (!policy.inListOrder) {
        ++reported;
        listener.OnPage(page.index, std::move(result));
        if (cancel.load()) break;
        continue;
      }
      finished.emplace(page.index, std::move(result));
    }
    for (auto it = finished.begin(); it != finished.end() && it->first == nextReport;
         it = finished.erase(it)) {
      ++reported;
      listener.OnPage(nextReport++, std::move(it->second));
      if (cancel.load()) break;
    }
  }
  return true;
}

}  // namespace pagewick
