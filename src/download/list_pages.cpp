#include "download/list_pages.h"

#include "base/lossless_gbk.h"
#include "download/parallel_download.h"

namespace pagewick {

ListPages FetchListPages(FetchSession& session, const SiteRules& rules, const PagingRules& paging,
                         EncodingChoice choice, const std::atomic<bool>& cancel,
                         bool keepFirstBody) {
  ListPages list;
  const DownloadPolicy& policy = session.settings().policy;
  // The window's request bytes of the address.
  const std::string listRequest = LosslessGbkToGbk(rules.listAddress);
  PageResult first = FetchOne(session.client(), listRequest, policy, cancel, &session.pacer());
  if (cancel.load()) {
    list.interrupted = true;
    list.failure = "interrupted";
    return list;
  }
  list.status = first.status;
  if (!first.ok) {
    list.failure = "the list page " + LosslessGbkToUtf8(rules.listAddress) +
                   " could not be fetched: " + first.failure;
    list.why = {ListFailure::Kind::kPage, LosslessGbkToUtf8(rules.listAddress), first.why, 0};
    return list;
  }
  list.contentType = first.contentType;
  list.finalAddress = first.finalUrl;
  list.encoding = EncodingFor(choice, rules.utf8, first.contentType, first.body);
  list.pages.push_back(PageToLosslessGbk(first.body, list.encoding));
  list.addresses.push_back(rules.listAddress);
  if (keepFirstBody) list.body = std::move(first.body);
  first = PageResult();
  if (!paging.list.enabled()) {
    list.ok = true;
    return list;
  }
  PageChain chain(listRequest, {});
  std::string next = chain.Follow(list.pages.back(), rules.chapterPrefix, paging.list.start,
                                  paging.list.end);
  while (!next.empty()) {
    const std::string address = next;  // Follow() replaces the chain's own
    const PageResult page = FetchOne(session.client(), address, policy, cancel, &session.pacer());
    if (cancel.load()) {
      list.interrupted = true;
      list.failure = "interrupted";
      return list;
    }
    if (!page.ok) {
      list.failure = "a further list page " + LosslessGbkToUtf8(address) +
                     " could not be fetched: " + page.failure;
      list.why = {ListFailure::Kind::kFurtherPage, LosslessGbkToUtf8(address), page.why, 0};
      return list;
    }
    list.pages.push_back(PageToLosslessGbk(
        page.body, EncodingFor(choice, rules.utf8, page.contentType, page.body)));
    list.addresses.push_back(address);
    next = chain.Follow(list.pages.back(), rules.chapterPrefix, paging.list.start,
                        paging.list.end);
  }
  list.end = chain.end();
  list.ok = true;
  return list;
}

}  // namespace pagewick
