#include "cli/novel_text.h"

#include <gtest/gtest.h>

#include "cli/run_reporter.h"

namespace pagewick {
namespace {

TEST(NovelTextTest, LineEndsBecomeOneLf) {
  struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"a\n\rb", "a\nb"},
      {"a\r\nb", "a\nb"},
      {"a\n\r\nb", "a\n\nb"},
      {"a\n\nb", "a\n\nb"},
      {"\r\r", "\n\n"},
      {"\ra\n", "\na\n"},
      {"a\n\r\r\nb", "a\n\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(WithLfLineEnds(c.in), c.out);
  }
}

TEST(NovelTextTest, ProgressLineFigures) {
  using std::chrono::milliseconds;
  EXPECT_EQ(ProgressLine(0, 10, 0, milliseconds(0)), "[0/10] 0.0 pages/s, ETA --:--, failures 0");
  EXPECT_EQ(ProgressLine(50, 2000, 2, milliseconds(10000)),
            "[50/2000] 5.0 pages/s, ETA 6:30, failures 2");
  EXPECT_EQ(ProgressLine(2000, 2000, 0, milliseconds(4000)),
            "[2000/2000] 500.0 pages/s, ETA 0:00, failures 0");
}

}  // namespace
}  // namespace pagewick
