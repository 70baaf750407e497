#include "app/status_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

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

}  // namespace
}  // namespace pagewick
