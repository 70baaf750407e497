#include "cli/run_reporter.h"

#include <nlohmann/json.hpp>

#include <cinttypes>

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void PrintSummary(std::FILE* err, const RunSummary& s) {
  std::fprintf(err, "%zu of %zu chapters", s.done, s.total);
  if (s.interrupted) std::fprintf(err, " (interrupted: incomplete)");
  if (!s.output.empty()) std::fprintf(err, " written to %s", s.output.c_str());
  std::fprintf(err, " in %.1f s\n", s.elapsed.count() / 1000.0);
  if (s.total > 0) {
    std::fprintf(err, "%zu new, %zu fetched, %zu from the chapter store\n", s.fresh, s.fetched,
                 s.stored);
  }
  if (!s.failed.empty()) {
    std::fprintf(err, "%zu chapters failed:\n", s.failed.size());
    for (const FailedChapter& f : s.failed) {
      std::fprintf(err, "  %zu %s: %s\n", f.number, f.url.c_str(), f.reason.c_str());
    }
  }
  for (const std::string& note : s.notes) std::fprintf(err, "note: %s\n", note.c_str());
  if (!s.error.empty()) std::fprintf(err, "pagewick-cli: %s\n", s.error.c_str());
  std::fflush(err);
}

class QuietReporter : public RunReporter {
 public:
  explicit QuietReporter(std::FILE* err) : err_(err) {}
  void Start(const std::string&, size_t) override {}
  void Chapter(size_t, const std::string&, const std::string&) override {}
  void Retry(size_t, const std::string&, int, milliseconds, const std::string&) override {}
  void Failure(size_t, const std::string&, const std::string&) override {}
  void Done(const RunSummary& summary) override { PrintSummary(err_, summary); }

 protected:
  std::FILE* err_;
};

class LineReporter : public QuietReporter {
 public:
  using QuietReporter::QuietReporter;
  void Start(const std::string& listUrl, size_t chapters) override {
    total_ = chapters;
    std::fprintf(err_, "%zu chapters listed on %s\n", chapters, listUrl.c_str());
  }
  void Chapter(size_t number, const std::string&, const std::string& title) override {
    std::fprintf(err_, "[%zu/%zu] %s\n", number, total_, title.c_str());
  }
  void Retry(size_t number, const std::string& url, int attempt, milliseconds wait,
             const std::string& reason) override {
    std::fprintf(err_, "[%zu/%zu] try %d of %s failed (%s), again in %.1f s\n", number, total_,
                 attempt, url.c_str(), reason.c_str(), wait.count() / 1000.0);
  }
  void Failure(size_t number, const std::string& url, const std::string& reason) override {
    std::fprintf(err_, "[%zu/%zu] failed: %s: %s\n", number, total_, url.c_str(), reason.c_str());
  }

 private:
  size_t total_ = 0;
};

class ProgressLineReporter : public QuietReporter {
 public:
  using QuietReporter::QuietReporter;
  void Start(const std::string&, size_t chapters) override {
    total_ = chapters;
    started_ = Clock::now();
    Draw(true);
  }
  void Chapter(size_t number, const std::string&, const std::string&) override {
    done_ = number;
    Draw(false);
  }
  void Retry(size_t, const std::string&, int, milliseconds, const std::string&) override {}
  void Failure(size_t number, const std::string&, const std::string&) override {
    done_ = number;
    ++failures_;
    Draw(false);
  }
  void Done(const RunSummary& summary) override {
    Draw(true);
    std::fputs("\n", err_);
    PrintSummary(err_, summary);
  }

 private:
  // At most ten redraws a second: a terminal that scrolls slower than the
  // chapters arrive would hold the run back.
  void Draw(bool force) {
    const auto now = Clock::now();
    if (!force && now - lastDraw_ < milliseconds(100)) return;
    lastDraw_ = now;
    const std::string line = ProgressLine(done_, total_, failures_,
                                          std::chrono::duration_cast<milliseconds>(now - started_));
    std::fprintf(err_, "\r\033[K%s", line.c_str());
    std::fflush(err_);
  }

  size_t total_ = 0, done_ = 0, failures_ = 0;
  Clock::time_point started_ = Clock::now();
  Clock::time_point lastDraw_{};
};

class JsonReporter : public RunReporter {
 public:
  explicit JsonReporter(std::FILE* out) : out_(out) {}
  void Start(const std::string& listUrl, size_t chapters) override {
    Emit({{"event", "start"}, {"list", listUrl}, {"chapters", chapters}});
  }
  void Chapter(size_t number, const std::string& url, const std::string& title) override {
    Emit({{"event", "chapter"}, {"number", number}, {"url", url}, {"title", title}});
  }
  void Retry(size_t number, const std::string& url, int attempt, milliseconds wait,
             const std::string& reason) override {
    Emit({{"event", "retry"}, {"number", number}, {"url", url}, {"attempt", attempt},
          {"wait_ms", wait.count()}, {"reason", reason}});
  }
  void Failure(size_t number, const std::string& url, const std::string& reason) override {
    Emit({{"event", "failure"}, {"number", number}, {"url", url}, {"reason", reason}});
  }
  void Done(const RunSummary& s) override {
    nlohmann::json failed = nlohmann::json::array();
    for (const FailedChapter& f : s.failed) {
      failed.push_back({{"number", f.number}, {"url", f.url}, {"reason", f.reason}});
    }
    nlohmann::json done = {{"event", "done"},       {"chapters", s.total},
                           {"written", s.done}, {"new", s.fresh}, {"fetched", s.fetched},
                           {"from_store", s.stored},     {"failed", failed},
                           {"interrupted", s.interrupted}, {"output", s.output},
                           {"exit_code", s.exitCode}, {"elapsed_ms", s.elapsed.count()}};
    if (!s.error.empty()) done["error"] = s.error;
    if (!s.notes.empty()) done["notes"] = s.notes;
    Emit(done);
  }

 private:
  // Titles come from outside; invalid UTF-8 is replaced rather than thrown.
  void Emit(const nlohmann::json& event) {
    const std::string line =
        event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
  }

  std::FILE* out_;
};

}  // namespace

std::string ProgressLine(size_t done, size_t total, size_t failures, milliseconds elapsed) {
  const double seconds = elapsed.count() / 1000.0;
  const double rate = seconds > 0 ? done / seconds : 0.0;
  char eta[32] = "--:--";
  if (rate > 0 && total >= done) {
    const long long left = static_cast<long long>((total - done) / rate + 0.5);
    std::snprintf(eta, sizeof eta, "%lld:%02lld", left / 60, left % 60);
  }
  char line[160];
  std::snprintf(line, sizeof line, "[%zu/%zu] %.1f pages/s, ETA %s, failures %zu", done, total,
                rate, eta, failures);
  return line;
}

std::unique_ptr<RunReporter> MakeRunReporter(ReportStyle style, std::FILE* out, std::FILE* err) {
  switch (style) {
    case ReportStyle::kProgressLine: return std::make_unique<ProgressLineReporter>(err);
    case ReportStyle::kLines: return std::make_unique<LineReporter>(err);
    case ReportStyle::kJson: return std::make_unique<JsonReporter>(out);
    case ReportStyle::kQuiet: break;
  }
  return std::make_unique<QuietReporter>(err);
}

}  // namespace pagewick
