// Fetching a novel's chapter list: the list page and, when the paging
// rules say how, the further list pages, each read as lossless GBK.
#ifndef PAGEWICK_DOWNLOAD_LIST_PAGES_H_
#define PAGEWICK_DOWNLOAD_LIST_PAGES_H_

#include <atomic>
#include <string>
#include <vector>

#include "download/fetch_session.h"
#include "download/page_memory.h"
#include "download/update_remark.h"
#include "fetch/charset_sniffer.h"
#include "fetch/page_text.h"
#include "rules/page_chain.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

struct ListPages {
  bool ok = false;
  bool interrupted = false;
  ListFailure why;      // kNone when ok: why a list page could not be had
  // Of the first page: what the site sent.
  long status = 0;
  std::string contentType;
  std::string body;     // as it came, for reports on its encoding
  std::string finalAddress;  // where its redirects led (UTF-8)
  // It answered with a permanent redirect (301, 308) to another host or
  // port: the further list pages were asked of that one, not of the old.
  bool moved = false;
  SiteEncoding encoding = SiteEncoding::kGbk;
  // Every page fetched, first included, as lossless GBK.
  std::vector<std::string> pages;
  std::vector<std::string> addresses;  // of the pages, as followed (GBK)
  ChainEnd end = ChainEnd::kNoNextLink;  // why the list pages ended
};

// Fetches rules.listAddress through `session` (its retries and pace), reads
// it in the encoding `choice` gives, and follows paging.list while it is
// set, as PageChain does (a link back to the list address or to a page
// already followed ends it). Keeps the first page's body only when
// `keepFirstBody`. A list page that moved for good (ListPages::moved)
// takes its further pages on the old host and port from the new one.
// Never throws for a page that fails. With `memory`, every page is asked
// of it (PageMemory::Fetch): the pages it holds are not fetched again.
ListPages FetchListPages(FetchSession& session, const SiteRules& rules, const PagingRules& paging,
                         EncodingChoice choice, const std::atomic<bool>& cancel,
                         bool keepFirstBody = false, PageMemory* memory = nullptr);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_LIST_PAGES_H_
