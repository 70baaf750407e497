#include <unistd.h>

#include <memory>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "cli/commands.h"
#include "cli/library_reporter.h"
#include "library/library.h"
#include "library/library_update.h"

namespace pagewick {

int RunUpdate(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
              std::FILE* err) {
  const ReportStyle style = options.json    ? ReportStyle::kJson
                            : options.quiet ? ReportStyle::kQuiet
                            : ::isatty(::fileno(err)) ? ReportStyle::kProgressLine
                                                      : ReportStyle::kLines;
  const std::unique_ptr<LibraryListener> reporter = MakeLibraryReporter(style, out, err);
  std::unique_ptr<Library> library;
  try {
    library = std::make_unique<Library>(DefaultLibraryPlace());
  } catch (const Failure& failure) {
    LibraryUpdateResult refused;
    refused.outcome = LibraryOutcome::kRefused;
    refused.error = LosslessGbkToUtf8(failure.message());
    reporter->Done(refused);
    return ExitCodeFor(refused.outcome);
  }
  LibraryRequest request;
  request.recheckLast = options.recheck;
  if (options.command == CliCommand::kRefetch) {
    request.refetchFirst = options.refetchFirst;
    request.refetchLast = options.refetchLast;
  }
  const LibraryUpdateResult result =
      UpdateLibrary(*library, options.names, options.fetch, *reporter, interrupted, request);
  return ExitCodeFor(result.outcome);
}

}  // namespace pagewick
