// Following "next page" links: a chapter that a site splits over several
// pages, and a chapter list split the same way.
//
// Pure logic over pages already fetched: the caller fetches each address
// that the chain asks for and hands the page back. All texts are GBK bytes.
#ifndef PAGEWICK_RULES_PAGE_CHAIN_H_
#define PAGEWICK_RULES_PAGE_CHAIN_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pagewick {

// At most this many pages make one chapter or one list.
inline constexpr size_t kMaxChainPages = 50;

// The address of the next page that `page` names: `prefix` followed by the
// text between `startMarker` and `endMarker` (TextBetween), the same join
// as a chapter's address. "" when either marker is empty, when the page
// lacks the start marker (where TextBetween would still cut from byte L of
// the page) and when the cut is empty. Never fails.
std::string NextPageAddress(std::string_view page, std::string_view prefix,
                            std::string_view startMarker, std::string_view endMarker);

// Why a chain ended.
enum class ChainEnd {
  kGoingOn,       // not ended yet
  kNoNextLink,    // the last page names no next page
  kStopAddress,   // it names a stop address (the next chapter's, the list's)
  kSeenBefore,    // it names a page of this chain
  kPageLimit,     // the chain holds its maximum of pages
};

// The pages of one chapter or one list, in order. Its addresses are the
// window's request bytes; the pages, prefix and markers given to Follow()
// are lossless GBK, and the next address is cut from the window's bytes of
// them (rules/window_reading.h).
class PageChain {
 public:
  // A chain whose first page is at `firstAddress`. A page that links to one
  // of `stopAddresses` ends the chain without it; so does a link to a page
  // already in the chain. `maxPages` (at least 1) bounds its length. An
  // empty first address makes a chain that has ended with no page.
  PageChain(std::string firstAddress, std::vector<std::string> stopAddresses,
            size_t maxPages = kMaxChainPages);

  // The address whose page the chain wants next: the first address at
  // first, then what Follow() returned. "" once the chain has ended.
  const std::string& wanted() const { return wanted_; }

  // Takes the page fetched from wanted() and returns the address of the
  // page to fetch next, or "" when the chain ends here (end() says why).
  // Calling it after the end changes nothing and returns "".
  const std::string& Follow(std::string_view page, std::string_view prefix,
                            std::string_view startMarker, std::string_view endMarker);

  ChainEnd end() const { return end_; }
  // The addresses of the pages taken so far, in order.
  const std::vector<std::string>& addresses() const { return addresses_; }

 private:
  std::unordered_set<std::string> stops_;
  std::unordered_set<std::string> seen_;
  std::vector<std::string> addresses_;
  std::string wanted_;
  size_t max_pages_;
  ChainEnd end_ = ChainEnd::kGoingOn;
};

// A whole chain: fetches the first page and every next page with `fetch`
// (which gives a page or throws; its failure ends the call), in order.
struct FollowedPages {
  std::vector<std::string> addresses;
  std::vector<std::string> pages;
  ChainEnd end = ChainEnd::kNoNextLink;
};
FollowedPages FollowPages(const std::string& firstAddress,
                          const std::vector<std::string>& stopAddresses,
                          std::string_view prefix, std::string_view startMarker,
                          std::string_view endMarker,
                          const std::function<std::string(const std::string&)>& fetch,
                          size_t maxPages = kMaxChainPages);

// The list regions of several list pages joined in order: TextBetween of
// each page with the list markers, one after the other with nothing
// between, ready for the chapter link scan.
std::string JoinListRegions(const std::vector<std::string>& pages,
                            std::string_view listStart, std::string_view listEnd);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_PAGE_CHAIN_H_
