/*
 * Fetches the list page, then keeps asking the chain for the next address and fetching it until
 * the chain gives an empty one. Each page is converted before the chain reads it for its next
 * link, and pages and addresses grow in step. The first answer also decides whether later requests
 * go to another host. A cancel or a failed page returns at once with ok false, and the pages
 * gathered before it stay in the result.
 */
#include "download/list_pages.h"

#include "base/lossless_gbk.h"

namespace pagewick {

namespace {

// "scheme://" and the host and port of an address in lower case, without
// user name, password and the scheme's own port; "" without "://".
std::string Origin(std::string_view address) {
  const size_t start = address.find("://");
  if (start == std::string_view::npos) return "";
  std::string_view authority = address.substr(start + 3);
  // Cut before the search for "@", so one in a path or query is not taken for the end of a user
  // name.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string origin = std::string(address.substr(0, start + 3)) + std::string(authority);
  for (char& c : origin) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* own : {"http://", "https://"}) {
    // The fifth character tells the schemes apart. Only a scheme's own port goes: ":80" is dropped
    // under http but kept under https.
    const std::string port = own[4] == 's' ? ":443" : ":80";
    if (origin.rfind(own, 0) == 0 && origin.size() > port.size() &&
        origin.compare(origin.size() - port.size(), port.size(), port) == 0) {
      origin.resize(origin.size() - port.size());
    }
  }
  return origin;
}

// The host and port of an origin: where a request goes, whatever its scheme.
std::string_view HostOf(std::string_view origin) {
  const size_t start = origin.find("://");
  return start == std::string_view::npos ? origin : origin.substr(start + 3);
}

}  // namespace

ListPages FetchListPages(FetchSession& session, const SiteRules& rules, const PagingRules& paging,
                         EncodingChoice choice, const std::atomic<bool>& cancel,
                         bool keepFirstBody, PageMemory* memory) {
  ListPages list;
  // The window's request bytes of the address.
  const std::string listRequest = LosslessGbkToGbk(rules.listAddress);
  PageResult first = FetchPage(session, listRequest, cancel, memory);
  // Tested before first.ok, so a cancelled run is reported as interrupted and not as a page
  // failure.
  if (cancel.load()) {
    list.interrupted = true;
    return list;
  }
  list.status = first.status;
  if (!first.ok) {
    list.why = {ListFailure::Kind::kPage, LosslessGbkToUtf8(rules.listAddress), first.why, 0};
    return list;
  }
  list.contentType = first.contentType;
  list.finalAddress = first.finalUrl;
  const std::string oldOrigin = Origin(rules.listAddress), newOrigin = Origin(first.finalUrl);
  // Only the first answer counts: a 302 that leads on to a 301 is no move. Schemes are left out,
  // so going from http to https on one host with default ports is none either.
  list.moved = (first.firstStatus == 301 || first.firstStatus == 308) && !newOrigin.empty() &&
               HostOf(newOrigin) != HostOf(oldOrigin);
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
    std::string asked = address;
    // Only the request is rewritten; the chain and list.addresses keep the address as followed. A
    // link that already names another origin is asked unchanged.
    if (list.moved && Origin(address) == oldOrigin) {
      const size_t path = address.find_first_of("/?#\\", address.find("://") + 3);
      asked = newOrigin + (path == std::string::npos ? "" : address.substr(path));
    }
    const PageResult page = FetchPage(session, asked, cancel, memory);
    if (cancel.load()) {
      list.interrupted = true;
      return list;
    }
    if (!page.ok) {
      list.why = {ListFailure::Kind::kFurtherPage, LosslessGbkToUtf8(address), page.why, 0};
      return list;
    }
    // The encoding is chosen afresh for each page; list.encoding describes the first alone.
    list.pages.push_back(PageToLosslessGbk(
        page.body, EncodingFor(choice, rules.utf8, page.contentType, page.body)));
    list.addresses.push_back(address);
    next = chain.Follow(list.pages.back(), rules.chapterPrefix, paging.list.start,
                        paging.list.end);
  }
  // The early returns leave end at kNoNextLink, so it tells why the chain stopped only when ok is
  // true.
  list.end = chain.end();
  list.ok = true;
  return list;
}

}  // namespace pagewick
