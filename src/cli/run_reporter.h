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
// `out`, everything else to `err`. Done() prints the summary, with the time
// since the reporter was made.
std::unique_ptr<UpdateListener> MakeRunReporter(ReportStyle style, std::FILE* out,
                                                std::FILE* err);

// The progress line: "[done/total] rate pages/s, ETA m:ss, failures f", with
// `done` of `total` chapters finished (stored or failed), `pages` fetched
// in `elapsed`, and the ETA from the chapters left at the pages per chapter
// seen so far.
std::string ProgressLine(size_t done, size_t total, size_t pages, size_t failures,
                         std::chrono::milliseconds elapsed);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_RUN_REPORTER_H_
