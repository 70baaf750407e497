/*
 * Runs a rule check from the options to the exit code. The rules come from a rules file or, when a
 * site is named, from the library, and they also settle the pace of the fetch session that
 * CheckRules works with. The result is then printed as a report or as JSON; trouble before the
 * check begins ends in kExitUsage instead.
 */
#include <nlohmann/json.hpp>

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
LoadedRules LibrarySiteRules(const CliOptions& options, FetchSettings* fetch, std::FILE* out) {
  Library library(DefaultLibraryPlace());
  const std::string site = SiteNamed(Utf8ToLosslessGbk(options.site));
  SiteRulesFound found = library.RulesOfSite(site);
  if (!found.novel) {
    throw Failure("the library has no novel on the site " + Utf8ToLosslessGbk(site));
  }
  *fetch = options.PacedFetch(found.pacing);
  // With JSON asked for, `out` must carry nothing but the one object, so this line is left out.
  if (!options.json) {
    std::fprintf(out, "Site: %s, with the novel %s\n", site.c_str(), found.novel->name.c_str());
  }
  return {std::move(found.rules), found.file};
}

}  // namespace

int RunCheck(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
             std::FILE* err) {
  LoadedRules loaded;
  FetchSettings fetch = options.fetch;
  // A pointer, because the session can be built only inside the try, once the pace is known, yet
  // is used after it.
  std::unique_ptr<FetchSession> session;
  try {
    if (options.site.empty()) {
      loaded = LoadRules(options.rulesFile);
      fetch = options.PacedFetch(loaded.rules.pacing);
    } else {
      loaded = LibrarySiteRules(options, &fetch, out);
    }
    session = std::make_unique<FetchSession>(fetch);
  } catch (const Failure& failure) {
    const std::string message = LosslessGbkToUtf8(failure.message());
    // A program reading JSON finds the error on `out` as an object; the plain message goes to
    // `err` either way.
    if (options.json) {
      const nlohmann::json report = {{"error", message}, {"exit_code", kExitUsage}};
      std::fprintf(out, "%s\n",
                   report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    std::fprintf(err, "pagewick-cli: %s\n", message.c_str());
    return kExitUsage;
  }
  // Goes to `err`, so that it does not mix with the report or the JSON on `out`.
  if (!options.quiet) {
    std::fprintf(err, "rules: %s\n", loaded.file.c_str());
    std::fflush(err);
  }
  const RuleCheck check =
      CheckRules(loaded.rules, options.update.encoding, options.sample, *session, interrupted);
  if (options.json) {
    PrintCheckJson(check, options.update.encoding, loaded.file, out);
  } else {
    PrintCheckReport(check, options.update.encoding, options.quiet, out);
  }
  return CheckExitCode(check);
}

}  // namespace pagewick
