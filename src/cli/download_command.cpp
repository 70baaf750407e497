/*
 * Prepares one download and runs it. The steps in RunDownload build on each other: the loaded
 * rules give the fetch pace and the novel's name, the name gives the default path of the book, and
 * UpdateSerial takes them all and reports to the listener. A refusal in a step is kept as text
 * instead of returned, so it reaches the user through the reporter, in the chosen style.
 */
#include <sys/stat.h>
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
  // The order decides: JSON wins when quiet is set too, and the terminal test is made on `err`
  // because progress goes there.
  if (options.json) return ReportStyle::kJson;
  if (options.quiet) return ReportStyle::kQuiet;
  return ::isatty(::fileno(err)) ? ReportStyle::kProgressLine : ReportStyle::kLines;
}

// Whether `path` is the file `stream` writes to.
bool IsStream(const std::string& path, std::FILE* stream) {
  struct stat file, open;
  // Device and inode together identify a file, so links and a redirected stdout match too. A path
  // that does not exist yet fails stat and gives false.
  return ::stat(path.c_str(), &file) == 0 && ::fstat(::fileno(stream), &open) == 0 &&
         file.st_dev == open.st_dev && file.st_ino == open.st_ino;
}

}  // namespace

int RunDownload(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
                std::FILE* err) {
  LoadedRules loaded;
  BookRequest book = options.book;
  FetchSettings fetch = options.fetch;
  std::string refusal;
  try {
    loaded = LoadRules(options.rulesFile);
    // A setup.ini may say how its site wants to be fetched.
    fetch = options.PacedFetch(loaded.rules.pacing);
  } catch (const Failure& failure) {
    refusal = LosslessGbkToUtf8(failure.message());
  }
  if (refusal.empty()) {
    try {
      book.path = options.outputFile.empty()
                      ? DefaultOutputPath("./", loaded.rules.site.novelName, book.format)
                      : options.outputFile;
    } catch (const Failure& failure) {
      refusal = LosslessGbkToUtf8(failure.message()) + "; give the file with -o";
    }
  }
  // The events and the book would mix in one stream.
  if (refusal.empty() && options.json && IsStream(book.path, out)) {
    refusal = "--json writes its events to stdout, so the book cannot go there too; give -o a file";
  }
  std::unique_ptr<UpdateListener> reporter =
      MakeRunReporter(StyleOf(options, err), out, err, loaded.file);
  if (!refusal.empty()) {
    UpdateResult refused;
    refused.outcome = UpdateOutcome::kRefused;
    refused.detail = refusal;
    reporter->Done(refused);
    return kExitUsage;
  }
  const UpdateResult result =
      UpdateSerial(loaded.rules, options.update, book, fetch, *reporter, interrupted);
  return ExitCodeFor(result.outcome);
}

}  // namespace pagewick
