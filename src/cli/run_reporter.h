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
#include <vector>

namespace pagewick {

struct FailedChapter {
  size_t number;  // 1-based place in the list
  std::string url;
  std::string reason;
};

struct RunSummary {
  size_t total = 0;      // chapters in the list
  size_t done = 0;       // chapters in the file
  size_t fetched = 0;    // chapters fetched by this run
  size_t fresh = 0;      // chapters the store had never held
  size_t stored = 0;     // chapters in the file taken from the store
  std::vector<FailedChapter> failed;
  bool interrupted = false;  // Ctrl+C: the chapters after `done` are missing
  std::string output;        // the file written, "" when none
  std::string error;         // why the run ended early (list page, rules, file)
  std::vector<std::string> notes;  // what the user should know about the text
  int exitCode = 0;
  std::chrono::milliseconds elapsed{0};
};

class RunReporter {
 public:
  virtual ~RunReporter() = default;
  virtual void Start(const std::string& listUrl, size_t chapters) = 0;
  // Chapter `number` (1-based) of `total` is in the text; `title` is UTF-8.
  virtual void Chapter(size_t number, const std::string& url, const std::string& title) = 0;
  virtual void Retry(size_t number, const std::string& url, int attempt,
                     std::chrono::milliseconds wait, const std::string& reason) = 0;
  virtual void Failure(size_t number, const std::string& url, const std::string& reason) = 0;
  virtual void Done(const RunSummary& summary) = 0;
};

enum class ReportStyle { kProgressLine, kLines, kJson, kQuiet };

// The reporter of `style`: JSON goes to `out`, everything else to `err`.
std::unique_ptr<RunReporter> MakeRunReporter(ReportStyle style, std::FILE* out, std::FILE* err);

// "12.5 pages/s" style figures of the progress line, for `done` of `total`
// after `elapsed`: "[done/total] rate pages/s, ETA m:ss, failures f".
std::string ProgressLine(size_t done, size_t total, size_t failures,
                         std::chrono::milliseconds elapsed);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_RUN_REPORTER_H_
