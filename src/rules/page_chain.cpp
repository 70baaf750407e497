#include "rules/page_chain.h"

#include <utility>

#include "rules/markers.h"
#include "rules/window_reading.h"

namespace pagewick {

std::string NextPageAddress(std::string_view page, std::string_view prefix,
                            std::string_view startMarker, std::string_view endMarker) {
  // An empty marker would cut from the page's start (or nothing at all):
  // a rule that is not set must not send the run to a made-up address.
  if (startMarker.empty() || endMarker.empty()) return "";
  // TextBetween cuts from byte L of a page that lacks a start marker of L
  // bytes; here that would turn the last page of every chapter into a link
  // made of whatever precedes the first end marker.
  if (MarkerPos(startMarker, page) == 0) return "";
  const std::string link = TextBetween(page, startMarker, endMarker);
  if (link.empty()) return "";
  std::string address;
  address.reserve(prefix.size() + link.size());
  address.append(prefix);
  address.append(link);
  return address;
}

PageChain::PageChain(std::string firstAddress, std::vector<std::string> stopAddresses,
                     size_t maxPages)
    : stops_(std::make_move_iterator(stopAddresses.begin()),
             std::make_move_iterator(stopAddresses.end())),
      wanted_(std::move(firstAddress)),
      max_pages_(maxPages == 0 ? 1 : maxPages) {
  if (wanted_.empty()) end_ = ChainEnd::kNoNextLink;
}

const std::string& PageChain::Follow(std::string_view page, std::string_view prefix,
                                     std::string_view startMarker,
                                     std::string_view endMarker) {
  if (end_ != ChainEnd::kGoingOn) return wanted_;
  seen_.insert(wanted_);
  addresses_.push_back(std::move(wanted_));
  wanted_.clear();

  const bool coded = HasLosslessCode(page) || HasLosslessCode(prefix) ||
                     HasLosslessCode(startMarker) || HasLosslessCode(endMarker);
  // An address is what the window requests: its bytes, cut from its text.
  std::string next =
      coded ? NextPageAddress(LosslessGbkToGbk(page), LosslessGbkToGbk(prefix),
                              LosslessGbkToGbk(startMarker), LosslessGbkToGbk(endMarker))
            : NextPageAddress(page, prefix, startMarker, endMarker);
  if (next.empty()) {
    end_ = ChainEnd::kNoNextLink;
  } else if (stops_.count(next) != 0) {
    end_ = ChainEnd::kStopAddress;
  } else if (seen_.count(next) != 0) {
    end_ = ChainEnd::kSeenBefore;
  } else if (addresses_.size() >= max_pages_) {
    end_ = ChainEnd::kPageLimit;
  } else {
    wanted_ = std::move(next);
  }
  return wanted_;
}

FollowedPages FollowPages(const std::string& firstAddress,
                          const std::vector<std::string>& stopAddresses,
                          std::string_view prefix, std::string_view startMarker,
                          std::string_view endMarker,
                          const std::function<std::string(const std::string&)>& fetch,
                          size_t maxPages) {
  PageChain chain(firstAddress, stopAddresses, maxPages);
  FollowedPages followed;
  while (!chain.wanted().empty()) {
    followed.pages.push_back(fetch(chain.wanted()));
    chain.Follow(followed.pages.back(), prefix, startMarker, endMarker);
  }
  followed.addresses = chain.addresses();
  followed.end = chain.end();
  return followed;
}

std::string JoinListRegions(const std::vector<std::string>& pages,
                            std::string_view listStart, std::string_view listEnd) {
  std::string joined;
  for (const std::string& page : pages) {
    const bool coded =
        HasLosslessCode(page) || HasLosslessCode(listStart) || HasLosslessCode(listEnd);
    joined += ReadTextAsWindow(coded, [&](bool window) {
      return window ? TextBetween(LosslessGbkToGbk(page), LosslessGbkToGbk(listStart),
                                  LosslessGbkToGbk(listEnd))
                    : TextBetweenAsWindow(page, listStart, listEnd);
    });
  }
  return joined;
}

}  // namespace pagewick
