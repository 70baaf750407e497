#include "download/page_queue.h"

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <utility>

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a request still connecting is looked at: the pace of its host
// waits for it.
constexpr milliseconds kConnectingLook{2};

}  // namespace

Pacer::Clock::time_point Pacer::FreeAt(const std::string& host) const {
  const auto found = freeAt_.find(host);
  // A host not seen before gets the clock's epoch, which lies in the past, so its first request
  // need not wait.
  return found == freeAt_.end() ? Clock::time_point() : found->second;
}

void Pacer::Started(const std::string& host, Clock::time_point now) {
  freeAt_[host] = now + interval_;
}

void Pacer::Sent(const std::string& host, Clock::time_point at) {
  Clock::time_point& free = freeAt_[host];
  // Only ever moves the time later. With an interval of 1000 ms, a start at 0 gives 1000; if
  // connecting delays the sending to 300, the host is free at 1300.
  free = std::max(free, at + interval_);
}

TryVerdict JudgeTry(const HttpReply& reply) {
  if (reply.error != TransferError::kNone) {
    return reply.error == TransferError::kConnect || reply.error == TransferError::kTimeout
               ? TryVerdict::kRetry
               : TryVerdict::kFail;
  }
  if (reply.status >= 200 && reply.status <= 299) return TryVerdict::kDone;
  return reply.status == 429 || (reply.status >= 500 && reply.status <= 599) ? TryVerdict::kRetry
                                                                             : TryVerdict::kFail;
}

PageFailure FailureOf(const HttpReply& reply) {
  PageFailure failure;
  failure.detail = reply.errorText;
  switch (reply.error) {
    case TransferError::kNone:
      if (reply.status < 200 || reply.status > 299) {
        failure.kind = PageFailureKind::kHttpStatus;
        failure.status = reply.status;
      }
      break;
    case TransferError::kConnect: failure.kind = PageFailureKind::kConnect; break;
    case TransferError::kTimeout: failure.kind = PageFailureKind::kTimeout; break;
    case TransferError::kTls: failure.kind = PageFailureKind::kTls; break;
    case TransferError::kRedirectRefused: failure.kind = PageFailureKind::kRedirectRefused; break;
    case TransferError::kLimit: failure.kind = PageFailureKind::kLimit; break;
    case TransferError::kOther: failure.kind = PageFailureKind::kOther; break;
  }
  return failure;
}

milliseconds RetryWait(const DownloadPolicy& policy, int attempt, long long retryAfterSeconds,
                       double random01) {
  // A negative value means the reply gave no Retry-After; 0 counts as given and yields no wait,
  // without jitter.
  if (retryAfterSeconds >= 0) {
    const long long capped = std::min<long long>(retryAfterSeconds * 1000,
                                                 policy.retryAfterCap.count());
    return milliseconds(capped);
  }
  long long wait = policy.backoff.count();
  // Doubling stops once the cap is reached, so a high attempt number cannot overflow. With backoff
  // 500 and cap 3000, attempt 3 gives 2000; attempt 4 reaches 4000 and is cut to 3000. For 2000
  // and random01 0.5 the result is 1000 + 500 = 1500 ms.
  for (int i = 1; i < attempt && wait < policy.backoffCap.count(); ++i) wait *= 2;
  wait = std::min<long long>(wait, policy.backoffCap.count());
  // "Equal jitter": never less than half the computed wait, so retries of
  // many pages spread out without collapsing to zero.
  return milliseconds(wait / 2 + static_cast<long long>((wait - wait / 2) * random01));
}

struct PageQueue::Impl {
  struct Page {
    uint64_t tag;
    std::string url;
    std::string host;
    int attempts = 0;
  };
  // Order of start: the caller's order, then the order of adding.
  using Key = std::pair<uint64_t, uint64_t>;

  Impl(CurlClient& c, const DownloadPolicy& p, Pacer& pa)
      : client(c), policy(p), pacer(pa),
        random(p.seed ? p.seed : std::random_device{}()) {}

  // Of the hosts that may start a request now, the page that comes first;
  // sets *wakeAt to when a host that may not becomes free.
  std::optional<Key> NextToStart(Clock::time_point now, Clock::time_point* wakeAt) {
    std::optional<Key> best;
    for (const auto& [host, keys] : ready) {
      // No wake time is needed here: WatchConnecting and the start itself already set a short one.
      if (connecting.count(host) != 0) continue;
      const Clock::time_point free = pacer.FreeAt(host);
      if (free > now) {
        *wakeAt = std::min(*wakeAt, free);
        continue;
      }
      // Relies on no host having an empty set, which is why Run erases a host's entry with its
      // last key.
      if (!best || *keys.begin() < *best) best = *keys.begin();
    }
    return best;
  }

  void MakeReady(const Key& key) { ready[pages.at(key.second).host].insert(key); }

  // A run adds thousands of pages of one site at once, and parsing each
  // address took longer than the rest of adding it: an address that begins
  // with the scheme and authority of the one before has its host.
  std::string HostFor(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return CurlClient::HostOf(url);
    const std::string_view authority(url.data(),
                                     std::min(url.find_first_of("/?#", scheme + 3), url.size()));
    if (authority != lastAuthority) {
      lastHost = CurlClient::HostOf(url);
      lastAuthority = authority;
    }
    return lastHost;
  }

  // Tells the pacer when requests still connecting were sent; sets *wakeAt
  // to look again soon while any still is.
  void WatchConnecting(Clock::time_point now, Clock::time_point* wakeAt) {
    for (auto it = connecting.begin(); it != connecting.end();) {
      Clock::time_point sentAt;
      if (client.Sent(it->second, &sentAt)) {
        pacer.Sent(it->first, sentAt);
        it = connecting.erase(it);
      } else {
        *wakeAt = std::min(*wakeAt, now + kConnectingLook);
        ++it;
      }
    }
  }

  // A reply came: its request was sent, whether or not it was seen going.
  void Replied(const std::string& host, const HttpReply& reply) {
    pacer.Sent(host, reply.sentAt);
    const auto found = connecting.find(host);
    // The id is compared because the host's next request may already be connecting when the reply
    // to an earlier one arrives; that entry must stay.
    if (found != connecting.end() && found->second == reply.id) connecting.erase(found);
  }

  CurlClient& client;
  const DownloadPolicy& policy;
  Pacer& pacer;
  std::mt19937 random;
  std::uniform_real_distribution<double> uniform{0.0, 1.0};
  uint64_t nextSeq = 0;
  std::string lastAuthority, lastHost;  // of the latest page added
  std::map<uint64_t, Page> pages;                   // by seq: every page not reported
  // A page not yet reported has its key in exactly one of ready, retrying and inFlight between the
  // steps of Run.
  std::map<std::string, std::set<Key>> ready;       // by host: pages that may start
  std::multimap<Clock::time_point, Key> retrying;   // pages waiting to try again
  std::map<uint64_t, Key> inFlight;                 // by transfer id
  // With an interval: a host whose latest request has not been sent yet,
  // and that request's transfer id.
  std::map<std::string, uint64_t> connecting;
};

PageQueue::PageQueue(CurlClient& client, const DownloadPolicy& policy, Pacer& pacer)
    : impl_(std::make_unique<Impl>(client, policy, pacer)) {}

PageQueue::~PageQueue() = default;

void PageQueue::Add(uint64_t tag, std::string url, uint64_t order) {
  const uint64_t seq = impl_->nextSeq++;
  std::string host = impl_->HostFor(url);
  impl_->pages.emplace(seq, Impl::Page{tag, std::move(url), std::move(host)});
  impl_->MakeReady({order, seq});
}

size_t PageQueue::pending() const { return impl_->pages.size(); }

void PageQueue::Wakeup() { impl_->client.Wakeup(); }

bool PageQueue::Run(PageListener& listener, const std::atomic<bool>& cancel) {
  Impl& q = *impl_;
  const size_t parallel = std::max<size_t>(1, q.policy.parallel);
  while (!q.pages.empty()) {
    if (cancel.load()) {
      q.client.AbortAll();
      q.pages.clear();
      q.ready.clear();
      q.retrying.clear();
      q.inFlight.clear();
      q.connecting.clear();
      return false;
    }
    Clock::time_point now = Clock::now();
    while (!q.retrying.empty() && q.retrying.begin()->first <= now) {
      q.MakeReady(q.retrying.begin()->second);
      q.retrying.erase(q.retrying.begin());
    }
    Clock::time_point wakeAt = now + milliseconds(100);
    if (!q.retrying.empty()) wakeAt = std::min(wakeAt, q.retrying.begin()->first);
    q.WatchConnecting(now, &wakeAt);
    while (q.inFlight.size() < parallel && listener.MayStart()) {
      const std::optional<Impl::Key> next = q.NextToStart(now, &wakeAt);
      if (!next) break;
      Impl::Page& page = q.pages.at(next->second);
      auto host = q.ready.find(page.host);
      host->second.erase(*next);
      if (host->second.empty()) q.ready.erase(host);
      q.pacer.Started(page.host, now);
      const uint64_t id = q.client.Start(page.url);
      q.inFlight.emplace(id, *next);
      if (q.pacer.interval().count() > 0) {
        q.connecting[page.host] = id;
        wakeAt = std::min(wakeAt, now + kConnectingLook);
      }
    }
    const auto wait = std::max(milliseconds(0),
                               std::chrono::duration_cast<milliseconds>(wakeAt - now));
    for (HttpReply& reply : q.client.Run(wait)) {
      const auto found = q.inFlight.find(reply.id);
      if (found == q.inFlight.end()) continue;
      const Impl::Key key = found->second;
      q.inFlight.erase(found);
      Impl::Page& page = q.pages.at(key.second);
      q.Replied(page.host, reply);
      ++page.attempts;
      TryVerdict verdict = JudgeTry(reply);
      if (verdict == TryVerdict::kRetry && page.attempts > q.policy.retries) {
        verdict = TryVerdict::kFail;
      }
      if (verdict == TryVerdict::kRetry) {
        const milliseconds delay =
            RetryWait(q.policy, page.attempts, reply.retryAfterSeconds, q.uniform(q.random));
        listener.OnRetry(page.tag, page.attempts, delay, FailureOf(reply));
        q.retrying.emplace(Clock::now() + delay, key);
        continue;
      }
      PageResult result;
      result.ok = verdict == TryVerdict::kDone;
      result.status = reply.status;
      result.attempts = page.attempts;
      if (!result.ok) result.why = FailureOf(reply);
      result.finalUrl = std::move(reply.effectiveUrl);
      result.firstStatus = reply.firstStatus;
      if (result.ok) {
        result.body = std::move(reply.body);
        result.contentType = std::move(reply.contentType);
      }
      const uint64_t tag = page.tag;
      q.pages.erase(key.second);
      listener.OnPage(tag, std::move(result));
      if (cancel.load()) break;
    }
    listener.OnTurn();
  }
  return true;
}

}  // namespace pagewick
