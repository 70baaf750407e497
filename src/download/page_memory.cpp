/*
 * Looks pages up by exact address text before going to the network, so two spellings of one
 * address are fetched separately.
 */
#include "download/page_memory.h"

#include "download/fetch_session.h"
#include "download/parallel_download.h"

namespace pagewick {

PageResult PageMemory::Fetch(FetchSession& session, const std::string& url,
                             const std::atomic<bool>& cancel) {
  const auto kept = pages_.find(url);
  if (kept != pages_.end()) return kept->second;
  // Goes up once per miss, however many retries follow, interrupted fetches included.
  ++fetched_;
  PageResult page = FetchOne(session.client(), url, session.settings().policy, cancel, &session.pacer());
  // A page completed just as `cancel` turns true is still returned but not kept, so a later call
  // fetches it again.
  if (page.why.kind != PageFailureKind::kInterrupted && !cancel.load()) pages_.emplace(url, page);
  return page;
}

PageResult FetchPage(FetchSession& session, const std::string& url, const std::atomic<bool>& cancel,
                     PageMemory* memory) {
  if (memory) return memory->Fetch(session, url, cancel);
  return FetchOne(session.client(), url, session.settings().policy, cancel, &session.pacer());
}

}  // namespace pagewick
