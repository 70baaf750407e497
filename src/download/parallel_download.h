// Fetches many pages at once and hands them over in list order.
#ifndef PAGEWICK_DOWNLOAD_PARALLEL_DOWNLOAD_H_
#define PAGEWICK_DOWNLOAD_PARALLEL_DOWNLOAD_H_

#include <atomic>
#include <string>
#include <vector>

#include "download/download_policy.h"
#include "download/page_queue.h"
#include "fetch/curl_client.h"

namespace pagewick {

// Fetches `urls` through `client`, policy.parallel at once, and reports
// each page to `listener` with its index as the tag, in list order
// (0, 1, 2, ...), whatever order they arrive in. Holds at most
// policy.parallel bodies at once: those in flight and those waiting for an
// earlier page, so a page waiting for its retry holds back new starts.
// Requests to a host
// start at least policy.delay apart, counted by `pacer` when one is given
// (so that other fetches to the site keep the same pace). Returns true when
// every page was reported, false when `cancel` became true first: pages in
// flight are dropped at once and nothing more is reported.
bool DownloadPages(const std::vector<std::string>& urls, const DownloadPolicy& policy,
                   CurlClient& client, PageListener& listener,
                   const std::atomic<bool>& cancel, Pacer* pacer = nullptr);

// Fetches one page with the retries of `policy`. A cancelled fetch gives a
// result with ok false and why kInterrupted.
PageResult FetchOne(CurlClient& client, const std::string& url, const DownloadPolicy& policy,
                    const std::atomic<bool>& cancel, Pacer* pacer = nullptr);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_PARALLEL_DOWNLOAD_H_
