// The pages one errand has fetched from a site, kept for its later steps:
// the check that follows a suggestion reads the list and the sample
// chapter the suggestion fetched instead of asking the site for them again.
#ifndef PAGEWICK_DOWNLOAD_PAGE_MEMORY_H_
#define PAGEWICK_DOWNLOAD_PAGE_MEMORY_H_

#include <atomic>
#include <cstddef>
#include <map>
#include <string>

#include "download/download_policy.h"

namespace pagewick {

class FetchSession;

class PageMemory {
 public:
  // The page of request address `url` (the request's bytes): the answer
  // kept for it when there is one, else FetchOne through `session` (its
  // client, policy and pacer). Every answer is kept, failures included (a
  // page that failed is not asked again), but for an interrupted fetch.
  PageResult Fetch(FetchSession& session, const std::string& url, const std::atomic<bool>& cancel);

  // Whether an answer for `url` is kept.
  bool Holds(const std::string& url) const { return pages_.count(url) != 0; }

  // How many requests went to the site through this memory.
  size_t fetched() const { return fetched_; }

 private:
  std::map<std::string, PageResult> pages_;
  size_t fetched_ = 0;
};

// `memory`->Fetch when a memory is given, else FetchOne through `session`.
PageResult FetchPage(FetchSession& session, const std::string& url, const std::atomic<bool>& cancel,
                     PageMemory* memory);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_PAGE_MEMORY_H_
