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

// Why a page could not be had, as a value a front end words.
enum class PageFailureKind {
  kNone,
  kConnect,          // name resolution or connection failed, refused or reset
  kTimeout,          // connect or idle limit passed
  kTls,              // certificate or handshake refused
  kRedirectRefused,  // too many redirects, or one to a scheme other than http(s)
  kLimit,            // a limit passed: body size, header block or whole time
  kHttpStatus,       // the server answered with `status`, not 2xx
  kInterrupted,      // cancelled before it came
  kChapterTooLarge,  // a chapter's pages together passed `bytes`
  kOther,
};

struct PageFailure {
  PageFailureKind kind = PageFailureKind::kNone;
  long status = 0;     // kHttpStatus: the server's status
  std::string detail;  // the transfer library's own explanation (English), may be ""
  size_t bytes = 0;    // kChapterTooLarge: the limit passed
};

struct PageResult {
  bool ok = false;
  long status = 0;          // HTTP status of the last try, 0 without a response
  std::string body;         // the page as it came (decoded from gzip and the like)
  std::string contentType;  // the response's Content-Type
  PageFailure why;          // why not, when !ok
  std::string finalUrl;     // where the last redirect led
  long firstStatus = 0;     // of the first answer, before redirects (HttpReply)
  int attempts = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_DOWNLOAD_POLICY_H_
