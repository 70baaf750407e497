// What pagewick-cli tells while it updates the library: a progress display
// per site and in total on a terminal, lines per novel and chapter
// otherwise, one JSON object per event for scripts, or only the summary.
// Every text is UTF-8.
#ifndef PAGEWICK_CLI_LIBRARY_REPORTER_H_
#define PAGEWICK_CLI_LIBRARY_REPORTER_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/run_reporter.h"
#include "library/library_update.h"

namespace pagewick {

// The program's exit code for how an update of the library ended: 0, 1
// when a novel or a site fell short, 2 when another update runs or a name
// is unknown, 130 when interrupted.
int ExitCodeFor(LibraryOutcome outcome);

// "3 of 5 novels have new chapters: 甲 +3, 乙 +1, 丙 +8": the novels of the
// update whose last update stored new chapters, in the library's order.
std::string NewChaptersLine(const LibraryUpdateResult& result);

// The summary: NewChaptersLine, then each failed site with its novels and
// why, each other novel that fell short and why, the notes, and what an
// interruption left undone.
std::vector<std::string> SummaryLines(const LibraryUpdateResult& result);

// A listener of the update that shows its events in `style`: JSON goes to
// `out`, everything else to `err`. Done() prints the summary.
std::unique_ptr<LibraryListener> MakeLibraryReporter(ReportStyle style, std::FILE* out,
                                                     std::FILE* err);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_LIBRARY_REPORTER_H_
