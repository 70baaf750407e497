#include <memory>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/rules_file.h"
#include "download/fetch_session.h"
#include "download/rule_check.h"
#include "library/library.h"
#include "library/site_key.h"

namespace pagewick {

namespace {

// The rules of the first novel of a site of the library, and the site's
// pace as the fetch's delay unless --delay gave one. Raises Failure.
SerialRules LibrarySiteRules(const CliOptions& options, FetchSettings* fetch, std::FILE* out) {
  Library library(DefaultLibraryPlace());
  const std::string site = SiteNamed(Utf8ToLosslessGbk(options.site));
  for (const Novel& novel : library.Novels()) {
    if (novel.site != site) continue;
    if (!options.delayGiven) fetch->policy.delay = library.PacingOf(site).interval;
    std::fprintf(out, "Site: %s, with the novel %s\n", site.c_str(), novel.name.c_str());
    return library.RulesOf(novel);
  }
  throw Failure("the library has no novel on the site " + Utf8ToLosslessGbk(site));
}

}  // namespace

int RunCheck(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
             std::FILE* err) {
  SerialRules rules;
  FetchSettings fetch = options.fetch;
  std::unique_ptr<FetchSession> session;
  try {
    if (options.site.empty()) {
      rules = LoadRules(options.rulesFile);
      if (!options.delayGiven && rules.pacing.interval) fetch.policy.delay = *rules.pacing.interval;
    } else {
      rules = LibrarySiteRules(options, &fetch, out);
    }
    session = std::make_unique<FetchSession>(fetch);
  } catch (const Failure& failure) {
    std::fprintf(err, "pagewick-cli: %s\n", LosslessGbkToUtf8(failure.message()).c_str());
    return kExitUsage;
  }
  const RuleCheck check =
      CheckRules(rules, options.update.encoding, options.sample, *session, interrupted);
  return PrintCheckReport(check, options.update.encoding, out);
}

}  // namespace pagewick
