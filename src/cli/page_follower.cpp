/*
 * Collects the pages that follow the first one of a split chapter or list. The chain picks each
 * address from the text of the page before it, the page is fetched and converted, and its text is
 * appended for the next step.
 */
#include "cli/page_follower.h"

#include "cli/novel_text.h"
#include "cli/site_session.h"

namespace pagewick {

std::string FollowChain(CurlClient& client, const CliOptions& options, const SiteRules& rules,
                        const NextPageMarkers& markers, OutputFormat format, PageChain* chain,
                        std::vector<std::string>* pages, const std::atomic<bool>& cancel) {
  // A copy: Follow() replaces the chain's own.
  std::string next =
      chain->Follow(pages->back(), rules.chapterPrefix, markers.start, markers.end);
  while (!next.empty()) {
    const PageResult page = FetchOne(client, next, options.policy, cancel);
    // Checked before page.ok, so a cancelled run reports the bare word "interrupted" and not an
    // address with a reason.
    if (cancel.load()) return "interrupted";
    if (!page.ok) return Shown(next) + ": " + page.failure;
    pages->push_back(PageText(page.body, EncodingFor(options.encoding, rules.utf8, page), format));
    // Follow() reads the text just appended, so the push has to come first.
    next = chain->Follow(pages->back(), rules.chapterPrefix, markers.start, markers.end);
  }
  return "";
}

const char* ChainEndText(ChainEnd end) {
  switch (end) {
    case ChainEnd::kGoingOn: return "not ended";
    case ChainEnd::kNoNextLink: return "no next link";
    case ChainEnd::kStopAddress: return "the next link leads to the next chapter or the list";
    case ChainEnd::kSeenBefore: return "the next link leads to a page already followed";
    case ChainEnd::kPageLimit: break;
  }
  return "the page limit";
}

}  // namespace pagewick
