#include <unistd.h>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "book/output_file.h"
#include "cli/commands.h"
#include "cli/rules_file.h"
#include "cli/run_reporter.h"
#include "download/serial_update.h"

namespace pagewick {

namespace {

ReportStyle StyleOf(const CliOptions& options, std::FILE* err) {
  if (options.json) return ReportStyle::kJson;
  if (options.quiet) return ReportStyle::kQuiet;
  return ::isatty(::fileno(err)) ? ReportStyle::kProgressLine : ReportStyle::kLines;
}

}  // namespace

int RunDownload(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
                std::FILE* err) {
  std::unique_ptr<UpdateListener> reporter = MakeRunReporter(StyleOf(options, err), out, err);
  SerialRules rules;
  BookRequest book = options.book;
  FetchSettings fetch = options.fetch;
  try {
    rules = LoadRules(options.rulesFile);
    // A setup.ini may say how its site wants to be fetched.
    if (!options.jobsGiven && rules.pacing.parallel) fetch.policy.parallel = *rules.pacing.parallel;
    if (!options.delayGiven && rules.pacing.interval) fetch.policy.delay = *rules.pacing.interval;
    book.path = options.outputFile.empty()
                    ? DefaultOutputPath("./", rules.site.novelName, book.format)
                    : options.outputFile;
  } catch (const Failure& failure) {
    UpdateResult refused;
    refused.outcome = UpdateOutcome::kRefused;
    refused.error = LosslessGbkToUtf8(failure.message());
    reporter->Done(refused);
    return kExitUsage;
  }
  const UpdateResult result =
      UpdateSerial(rules, options.update, book, fetch, *reporter, interrupted);
  return ExitCodeFor(result.outcome);
}

}  // namespace pagewick
