// The companion's progress line, as a pure function.
#include "cli/run_reporter.h"

#include <gtest/gtest.h>

#include <string>

namespace pagewick {
namespace {

TEST(RunReporterTest, TheProgressLineCountsChaptersDoneAndRatesPages) {
  using std::chrono::milliseconds;
  struct {
    UpdateProgress progress;
    size_t failures;
    milliseconds elapsed;
    const char* line;
  } cases[] = {
      {{0, 60, 0, 0}, 0, milliseconds(0), "[0/60] 0.0 pages/s, ETA --:--, failures 0"},
      // The list pages count for the rate, not for the pages a chapter takes.
      {{0, 60, 3, 3}, 0, milliseconds(1000), "[0/60] 3.0 pages/s, ETA --:--, failures 0"},
      // 10 chapters of 2 pages in 5 s: 50 chapters of 2 pages at 4.6 a second.
      {{10, 60, 23, 3}, 1, milliseconds(5000), "[10/60] 4.6 pages/s, ETA 0:22, failures 1"},
      {{60, 60, 123, 3}, 0, milliseconds(25000), "[60/60] 4.9 pages/s, ETA 0:00, failures 0"},
      // Hours show as minutes.
      {{1, 10000, 2, 0}, 0, milliseconds(2000), "[1/10000] 1.0 pages/s, ETA 333:18, failures 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ProgressLine(c.progress, c.failures, c.elapsed), c.line);
  }
}

}  // namespace
}  // namespace pagewick
