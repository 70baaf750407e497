#include "app/status_log.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/widget_text.h"

namespace pagewick {
namespace {

std::time_t UtcMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

TEST(LogStampTest, TwentyFourHourClockZeroPadded) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ("2009-07-04 21:05:09 : ", LogStamp(UtcMoment(2009, 7, 4, 21, 5, 9)));
  EXPECT_EQ("2026-01-02 00:00:05 : ", LogStamp(UtcMoment(2026, 1, 2, 0, 0, 5)));
  EXPECT_EQ(22u, LogStamp().size());
}

class StatusLogTest : public ::testing::Test {
 protected:
  QString Shown() const { return view_.toPlainText(); }
  QPlainTextEdit view_;
  StatusLog log_{&view_};
};

TEST_F(StatusLogTest, EachAddedTextIsOneLine) {
  log_.AddLine("one");
  log_.AddLine("");
  log_.AddLine("three");
  // The view's text ends with a line break after the last added line.
  EXPECT_EQ(QString("one\n\nthree\n"), Shown());
  log_.Clear();
  EXPECT_EQ(QString(), Shown());
}

TEST_F(StatusLogTest, LogPutsTheStampFirst) {
  log_.Log("hello");
  const QString text = Shown();
  ASSERT_EQ(22 + 5 + 1, text.size());
  EXPECT_TRUE(text.endsWith(" : hello\n"));
}

TEST_F(StatusLogTest, AfterALineTheUserTypedTheTextStartsANewLine) {
  view_.setPlainText("typed");
  log_.AddLine("added");
  EXPECT_EQ(QString("typed\nadded"), Shown());
  log_.AddLine("next");
  EXPECT_EQ(QString("typed\nadded\nnext"), Shown());
}

TEST_F(StatusLogTest, EveryLineBreakFormShowsAsOneBreak) {
  log_.AddLine("a\n\rb\r\nc\nd\re");
  EXPECT_EQ(QString("a\nb\nc\nd\ne\n"), Shown());
  log_.Clear();
  log_.AddLine("x\n\r\n\ry");  // two LF CR pairs: an empty line between
  EXPECT_EQ(QString("x\n\ny\n"), Shown());
}

TEST_F(StatusLogTest, ShowsChineseAndMarksInvalidBytes) {
  log_.AddLine("\xD6\xD0\xCE\xC4");  // 中文
  log_.AddLine("a\xFF" "b");
  EXPECT_EQ(QString::fromUtf8("中文\na\xEF\xBF\xBD" "b\n"), Shown());
}

TEST_F(StatusLogTest, TakesAWholePageAsOneEntry) {
  std::string page;
  for (int i = 0; i < 8000; ++i) page += "<p>\xD5\xE2\xCA\xC7\xD2\xBB\xD0\xD0 " + std::to_string(i) + "</p>";
  page += "END";
  log_.AddLine(page);
  const QString text = Shown();
  EXPECT_EQ(ToWidgetText(page) + "\n", text);
}

TEST_F(StatusLogTest, ViewCatchesUpWithTheEndWhileLinesKeepComing) {
  view_.resize(300, 100);
  view_.show();
  for (int i = 0; i < 500; ++i) log_.AddLine("line " + std::to_string(i));
  EXPECT_EQ(501, view_.document()->blockCount());  // the text is never behind
  QTest::qWait(3 * StatusLog::kRefreshMs);
  EXPECT_TRUE(view_.updatesEnabled());
  EXPECT_EQ(view_.verticalScrollBar()->maximum(), view_.verticalScrollBar()->value());
  EXPECT_GT(view_.verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(view_.textCursor().atEnd());
}

// The view's text of `gbk` added as one line into an empty view.
QString ShownAlone(const std::string& gbk) {
  static const QRegularExpression breaks(QStringLiteral("\n\r|\r\n|\n|\r"));
  return ToWidgetText(gbk).replace(breaks, QStringLiteral("\n")) + "\n";
}

void WaitUntilLoaded(const StatusLog& log) {
  for (int i = 0; i < 10000 && log.Loading(); ++i) QTest::qWait(1);
  ASSERT_FALSE(log.Loading());
}

// A page too big to go in at once shows exactly as a small one does,
// wherever its parts end: pages made of pieces that a careless cut would
// split (CR LF pairs, double-byte characters, a lead byte before a break).
TEST_F(StatusLogTest, AHugePageShowsExactlyWhereverItsPartsEnd) {
  struct {
    const char* what;
    std::vector<std::string> pieces;
  } cases[] = {
      {"no byte below 0x40 but breaks",
       {"\r\n", "\n\r", "\r", "\n", "\xD6\xD0", "\xAA\xA1", "\xD6", "a", "\xFF", "\x80"}},
      {"markup between", {"<p>", " ", "\r\n", "\xD6\xD0", "\xD6", "\n\r", "x"}},
      {"nothing but breaks", {"\r", "\n", "\r\n", "\n\r"}},
  };
  for (const auto& c : cases) {
    // Plain lines up to a little before the end of the first part, then the
    // pieces all around where the part may end.
    std::string page;
    while (page.size() < StatusLog::kSliceBytes - 16384) page += std::string(999, 'x') + "\n";
    uint32_t seed = 7;
    while (page.size() < StatusLog::kSliceBytes + 16384) {
      seed = seed * 1103515245 + 12345;
      page += c.pieces[(seed >> 16) % c.pieces.size()];
    }
    page += "end";
    log_.Clear();
    log_.AddLine(page);
    WaitUntilLoaded(log_);
    EXPECT_TRUE(Shown() == ShownAlone(page)) << c.what;
  }
}

// While a huge page goes in, the window keeps answering: a timer due at once
// fires before the page is all in, and lines added meanwhile, or by the
// user's typing, come behind it in their order.
TEST_F(StatusLogTest, AHugePageGoesInWhileTheWindowAnswers) {
  std::string page;
  for (int i = 0; page.size() < 5 * StatusLog::kSliceBytes; ++i) {
    page += "<p>\xD5\xE2\xCA\xC7 " + std::to_string(i) + "</p>\r\n";
  }
  view_.setPlainText("typed");
  qsizetype shown_when_timer_fired = -1;
  QTimer::singleShot(0, [&] { shown_when_timer_fired = Shown().size(); });
  log_.AddLine(page);
  log_.AddLine("after");
  EXPECT_TRUE(view_.isReadOnly());
  WaitUntilLoaded(log_);
  const QString expected = "typed\n" + ShownAlone(page).chopped(1) + "after\n";
  EXPECT_GT(shown_when_timer_fired, 0);
  EXPECT_LT(shown_when_timer_fired, expected.size());
  EXPECT_TRUE(Shown() == expected);
  EXPECT_FALSE(view_.isReadOnly());
}

// A line longer than a part (minified HTML) goes in whole, however
// it stands in its page and whatever the view ended with.
TEST_F(StatusLogTest, AHugeLineWithoutBreaksShowsExactly) {
  std::string long_line;
  while (long_line.size() < StatusLog::kSliceBytes + 5000) {
    long_line += "<p>\xD5\xE2\xCA\xC7 " + std::to_string(long_line.size()) + "</p>";
  }
  const std::string lines_around = "head\r\n" + long_line + "\n\r" + long_line + "\rtail";
  struct {
    const char* what;
    const char* typed;  // the view's text before, as the user left it
    std::string page;
    QString expected;
  } cases[] = {
      {"one line, empty view", "", long_line, ShownAlone(long_line) + "after\n"},
      {"one line after a typed line", "typed", long_line,
       "typed\n" + ShownAlone(long_line).chopped(1) + "\nafter"},
      {"between lines, empty view", "", lines_around, ShownAlone(lines_around) + "after\n"},
      {"between lines after a typed line", "typed", lines_around,
       "typed\n" + ShownAlone(lines_around).chopped(1) + "\nafter"},
  };
  for (const auto& c : cases) {
    log_.Clear();
    view_.setPlainText(c.typed);
    log_.AddLine(c.page);
    log_.AddLine("after");
    WaitUntilLoaded(log_);
    EXPECT_TRUE(Shown() == c.expected) << c.what;
  }
}

// A page the window keeps goes into its place and shows as AddLine shows
// it, even when the place takes a new page (a handler run inside another)
// before the first is all in.
TEST_F(StatusLogTest, AStoredPageIsKeptAndShownExactly) {
  auto page = [](const char* mark) {
    std::string text;
    for (int i = 0; text.size() < 4 * StatusLog::kSliceBytes; ++i) {
      text += std::string(mark) + "\xD5\xE2 " + std::to_string(i) + "\r\n";
    }
    return text;
  };
  const std::string first = page("first"), second = page("second");
  std::string place = "old", small_place = "old";
  log_.AddStoredLine(&place, first);
  EXPECT_TRUE(place == first);
  EXPECT_TRUE(log_.Loading());
  QTest::qWait(1);
  log_.AddStoredLine(&place, second);
  EXPECT_TRUE(place == second);
  log_.AddStoredLine(&small_place, "small");
  EXPECT_EQ("small", small_place);
  WaitUntilLoaded(log_);
  EXPECT_TRUE(Shown() == ShownAlone(first) + ShownAlone(second) + "small\n");
}

TEST_F(StatusLogTest, ClearingDropsWhatAHugePageHadLeft) {
  log_.AddLine(std::string(3 * StatusLog::kSliceBytes, 'a'));
  ASSERT_TRUE(log_.Loading());
  log_.Clear();
  EXPECT_FALSE(log_.Loading());
  EXPECT_FALSE(view_.isReadOnly());
  log_.AddLine("next");
  QTest::qWait(10);
  EXPECT_EQ(QString("next\n"), Shown());
}

}  // namespace
}  // namespace pagewick
