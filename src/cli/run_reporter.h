// What pagewick-cli tells its user while a download runs: a live progress
// line on a terminal, one line per chapter otherwise, one JSON object per
// event for scripts, or only the summary. Every text is UTF-8.
#ifndef PAGEWICK_CLI_RUN_REPORTER_H_
#define PAGEWICK_CLI_RUN_REPORTER_H_

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "download/serial_update.h"

namespace pagewick {

// The program's exit code for how an update ended.
int ExitCodeFor(UpdateOutcome outcome);

enum class ReportStyle { kProgressLine, kLines, kJson, kQuiet };

// A listener of the update that shows its events in `style`: JSON goes to
// `out`, everything else to `err`. `rulesFile` is the setup.ini the rules
// came from ("" when none was read): the line and progress styles name it
// at once, JSON in its start and done events. Done() prints the summary,
// with the time since the reporter was made.
std::unique_ptr<UpdateListener> MakeRunReporter(ReportStyle style, std::FILE* out,
                                                std::FILE* err, const std::string& rulesFile);

// The progress line: "[done/total] rate pages/s, ETA m:ss, failures f":
// progress.chaptersDone of progress.chaptersToFetch chapters finished
// (stored or failed), the rate of pages (list and chapter pages) fetched in
// `elapsed`, and the ETA of the pages still to fetch at that rate, taken as
// the chapters left times the pages per chapter seen so far.
std::string ProgressLine(const UpdateProgress& progress, size_t failures,
                         std::chrono::milliseconds elapsed);

// Why the list's pages no longer fit the rules, for a result whose
// listMisfit is set; "" otherwise.
std::string ListMisfitText(const UpdateResult& result);

// Why the book was left as it was rather than made shorter, "" when it
// was not (`update`: the text names the library's update, not
// download's --fresh and --chapters).
std::string KeptBookText(const KeptBook& kept, bool update);

// What the summary says of the chapters fetched again because they were
// stored with their pages joined with nothing between; "" for none. Only
// download's (`update` false) names --keep-pages, which keeps the pages.
std::string PageBreaksText(size_t refetched, bool update);

// What the summary says of the title markers, "" when every chapter
// stored had them.
std::string TitlesMissingText(size_t titlesMissing);

// UpdateResult::reread as the companion says it.
std::string RereadText(size_t chapters);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_RUN_REPORTER_H_
