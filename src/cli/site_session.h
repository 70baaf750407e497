// What both commands share: the rules read from setup.ini, the transport,
// and the conversion of fetched pages into the tool's GBK text.
#ifndef PAGEWICK_CLI_SITE_SESSION_H_
#define PAGEWICK_CLI_SITE_SESSION_H_

#include <atomic>
#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "download/parallel_download.h"
#include "fetch/charset_sniffer.h"
#include "fetch/curl_client.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// The setup.ini that the window uses.
std::string DefaultRulesFile();

// Reads the rules of `options` (its --rules, else DefaultRulesFile()).
// Raises Failure (UTF-8 message) when a file given with --rules does not
// exist; a missing default file gives the window's defaults, as the window's
// first start does.
SiteRules LoadRules(const CliOptions& options);

// The rules for chapters and lists over several pages from the same file
// as LoadRules (none when it has no such section). Raises as LoadRules.
PagingRules LoadPagingRules(const CliOptions& options);

// The encoding a page is read in under `choice`.
SiteEncoding EncodingFor(EncodingChoice choice, bool rulesUtf8, const PageResult& page);

// The page as GBK text: Utf8ToSystemText for UTF-8 pages (exactly what the
// window does), the bytes as they came for GBK pages.
std::string PageToGbk(const PageResult& page, SiteEncoding encoding);

// Fetches one page with the retries of `policy`. Returns its result; a
// cancelled fetch gives a result with ok false and failure "interrupted".
PageResult FetchOne(CurlClient& client, const std::string& url, const DownloadPolicy& policy,
                    const std::atomic<bool>& cancel);

// GBK text for a UTF-8 terminal or file.
std::string Shown(const std::string& gbk);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_SITE_SESSION_H_
