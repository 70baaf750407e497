// Fetches many pages at once and hands them over in list order.
#ifndef PAGEWICK_DOWNLOAD_PARALLEL_DOWNLOAD_H_
#define PAGEWICK_DOWNLOAD_PARALLEL_DOWNLOAD_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "fetch/curl_client.h"

namespace pagewick {

struct DownloadPolicy {
  size_t parallel = 4;                   // pages in flight at once, at least 1
  std::chrono::milliseconds delay{0};    // between two request starts to one host
  int retries = 3;                       // further tries after the first
  std::chrono::milliseconds backoff{500};       // wait before the first retry
  std::chrono::milliseconds backoffCap{30000};  // longest computed wait
  std::chrono::milliseconds retryAfterCap{60000};  // longest Retry-After honoured
  unsigned seed = 0;                     // of the jitter; 0 takes a random one
  bool inListOrder = true;               // false: each page reported as it finishes
};

struct PageResult {
  bool ok = false;
  long status = 0;          // HTTP status of the last try, 0 without a response
  std::string body;         // the page as it came (decoded from gzip and the like)
  std::string contentType;  // the response's Content-Type
  std::string failure;      // UTF-8 reason when !ok, e.g. "HTTP 404"
  int attempts = 0;
};

// Receives what a download does. Every call comes on the downloading
// thread, from inside DownloadPages.
class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  // Page `index` is finished, ok or failed after its last try. Called for
  // index 0, 1, 2, ... in this order, whatever order the pages arrive in;
  // with DownloadPolicy::inListOrder false, in the order they finish.
  virtual void OnPage(size_t index, PageResult result) = 0;
  // Try `attempt` (1 = the first) of page `index` failed for `reason`; the
  // next starts after `wait`.
  virtual void OnRetry(size_t /*index*/, int /*attempt*/, std::chrono::milliseconds /*wait*/,
                       const std::string& /*reason*/) {}
};

// What a finished try means for the page.
enum class TryVerdict { kDone, kRetry, kFail };

// A 2xx response is done; connection failures, time-outs, 5xx and 429 are
// worth another try; everything else (404, other 4xx, a refused redirect, a
// certificate refused, a page past a limit of HttpOptions) fails at once.
// Sets *reason for the last two; a page past a limit gets the limit's text
// ("page larger than 64 MB").
TryVerdict JudgeTry(const HttpReply& reply, std::string* reason);

// The wait before try `attempt` + 1: Retry-After when the reply gave one
// (capped), else backoff * 2^(attempt-1) capped, with jitter taking it to a
// random point of its upper half. `random01` lies in [0, 1).
std::chrono::milliseconds RetryWait(const DownloadPolicy& policy, int attempt,
                                    long long retryAfterSeconds, double random01);

// Fetches `urls` through `client` and reports each page to `listener` in
// list order. Holds at most policy.parallel bodies at once: those in
// flight and, in list order, those waiting for an earlier page, so there a
// page waiting for its retry holds back new starts. Returns true when every
// page was reported, false when `cancel` became true first: pages in flight
// are dropped at once and nothing more is reported. `cancel` may be set
// from a signal handler; it is looked at least every 100 ms.
bool DownloadPages(const std::vector<std::string>& urls, const DownloadPolicy& policy,
                   CurlClient& client, DownloadListener& listener,
                   const std::atomic<bool>& cancel);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_PARALLEL_DOWNLOAD_H_
