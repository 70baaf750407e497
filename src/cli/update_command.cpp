/*
 * Runs the library update for both the update and the refetch command: it picks a report style,
 * fills in the request, and passes both to UpdateLibraryAt. The exit code comes from the outcome
 * alone, whatever becomes of the desktop notice.
 */
#include <unistd.h>

#include <memory>

#include "cli/commands.h"
#include "cli/library_reporter.h"
#include "cli/update_notice.h"
#include "library/library.h"
#include "library/library_update.h"

namespace pagewick {

int RunUpdate(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
              std::FILE* err) {
  // --json wins over --quiet. The terminal test looks at `err`, so sending `out` to a file does
  // not turn off the progress line.
  const ReportStyle style = options.json    ? ReportStyle::kJson
                            : options.quiet ? ReportStyle::kQuiet
                            : ::isatty(::fileno(err)) ? ReportStyle::kProgressLine
                                                      : ReportStyle::kLines;
  const std::unique_ptr<LibraryListener> reporter = MakeLibraryReporter(style, out, err);
  LibraryRequest request;
  request.recheckLast = options.recheck;
  request.finishedToo = options.finishedToo;
  // For other commands the chapter range keeps the request's defaults.
  if (options.command == CliCommand::kRefetch) {
    request.refetchFirst = options.refetchFirst;
    request.refetchLast = options.refetchLast;
  }
  const LibraryUpdateResult result = UpdateLibraryAt(DefaultLibraryPlace(), options.names,
                                                     options.fetch, *reporter, interrupted, request);
  if (options.notify) {
    const std::string body = NewChaptersNotice(result);
    // An empty text means that there is nothing to tell, so no notice is sent.
    if (!body.empty()) SendNotice(body);
  }
  return ExitCodeFor(result.outcome);
}

}  // namespace pagewick
