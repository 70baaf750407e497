// How the companion fetches pages, and what a fetched page is, for front
// ends that set a download's policy without seeing its transport.
#ifndef PAGEWICK_DOWNLOAD_DOWNLOAD_POLICY_H_
#define PAGEWICK_DOWNLOAD_DOWNLOAD_POLICY_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "fetch/http_options.h"
#include "settings/pacing_rules.h"

namespace pagewick {

struct DownloadPolicy {
  size_t parallel = 4;                   // pages in flight at once, at least 1
  std::chrono::milliseconds delay{0};    // between two request starts to one host
  int retries = 3;                       // further tries after the first
  std::chrono::milliseconds backoff{500};       // wait before the first retry
  std::chrono::milliseconds backoffCap{30000};  // longest computed wait
  std::chrono::milliseconds retryAfterCap{60000};  // longest Retry-After honoured
  unsigned seed = 0;                     // of the jitter; 0 takes a random one
};

// The transport's options and the policy of the pages fetched through it.
struct FetchSettings {
  HttpOptions http;
  DownloadPolicy policy;
};

// `policy` keeping `pacing` (at least one request at a time).
inline void KeepPacing(const Pacing& pacing, DownloadPolicy* policy) {
  policy->parallel = pacing.parallel > 0 ? pacing.parallel : 1;
  policy->delay = pacing.interval;
}

struct PageResult {
  bool ok = false;
  long status = 0;          // HTTP status of the last try, 0 without a response
  std::string body;         // the page as it came (decoded from gzip and the like)
  std::string contentType;  // the response's Content-Type
  std::string failure;      // UTF-8 reason when !ok, e.g. "HTTP 404"
  std::string finalUrl;     // where the last redirect led
  int attempts = 0;
};

// The beginning of the reason of every page whose certificate or TLS
// handshake was refused, so a front end can say how its user makes a CA
// of their own trusted.
inline constexpr char kTlsRefusedReason[] = "TLS refused: ";

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_DOWNLOAD_POLICY_H_
