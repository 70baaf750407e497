// Fetching the further pages of a chapter or a chapter list that a site
// splits over several pages, for both commands.
#ifndef PAGEWICK_CLI_PAGE_FOLLOWER_H_
#define PAGEWICK_CLI_PAGE_FOLLOWER_H_

#include <atomic>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "fetch/curl_client.h"
#include "rules/page_chain.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// Follows `chain`, whose first page's text (in the form PageText gives for
// `format`) is the only element of *pages: asks the chain for each next
// page (next-page links completed with the rules' chapter prefix), fetches
// it with `client` under the retries of options.policy, reads it in the
// encoding options and `rules` choose and appends its text to *pages. The
// chain ends as PageChain does (no next link, a stop address, a page seen
// before, kMaxChainPages). Returns "" when the chain ended, else why a page
// could not be had (UTF-8, "<address>: <reason>"; "interrupted" when
// `cancel` was set). Never throws for a page that fails.
std::string FollowChain(CurlClient& client, const CliOptions& options, const SiteRules& rules,
                        const NextPageMarkers& markers, OutputFormat format, PageChain* chain,
                        std::vector<std::string>* pages, const std::atomic<bool>& cancel);

// What ChainEnd means, for the `check` report: "no next link", ...
const char* ChainEndText(ChainEnd end);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_PAGE_FOLLOWER_H_
