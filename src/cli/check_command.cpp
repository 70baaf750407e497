#include <nlohmann/json.hpp>

#include <memory>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/rules_file.h"
#include "download/fetch_session.h"
#include "download/rule_check.h"

namespace pagewick {

int RunCheck(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
             std::FILE* err) {
  LoadedRules loaded;
  std::unique_ptr<FetchSession> session;
  try {
    loaded = LoadRules(options.rulesFile);
    session = std::make_unique<FetchSession>(options.fetch);
  } catch (const Failure& failure) {
    const std::string message = LosslessGbkToUtf8(failure.message());
    if (options.json) {
      const nlohmann::json report = {{"error", message}, {"exit_code", kExitUsage}};
      std::fprintf(out, "%s\n",
                   report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    std::fprintf(err, "pagewick-cli: %s\n", message.c_str());
    return kExitUsage;
  }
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
