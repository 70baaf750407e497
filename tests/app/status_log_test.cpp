#include "app/status_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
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

// The log view, with what copying its whole text gives (dragging takes
// the same data).
class CopyingView : public LogView {
 public:
  QString CopyAll() {
    selectAll();
    copy();
    return QGuiApplication::clipboard()->text();
  }
};

class StatusLogTest : public ::testing::Test {
 protected:
  // The view's text as the user gets it back; where no run was cut at a
  // soft break, the text the view itself gives is the same.
  QString Shown() const {
    const QString text = view_.Text();
    if (SoftBreaks() == 0) {
      EXPECT_TRUE(view_.toPlainText() == text);
    }
    return text;
  }
  int SoftBreaks() const {
    int count = 0;
    for (QTextBlock b = view_.document()->begin(); b.isValid(); b = b.next()) {
      count += b.userState() == LogView::kSoftBreak;
    }
    return count;
  }
  CopyingView view_;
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

// The ways a huge line reaches the log: copied, kept by the window, or
// handed over.
struct Way {
  const char* what;
  std::function<void(StatusLog&, std::string*, const std::string&)> add;
};
const Way kWays[] = {
    {"AddLine", [](StatusLog& log, std::string*, const std::string& text) { log.AddLine(text); }},
    {"AddStoredLine",
     [](StatusLog& log, std::string* place, const std::string& text) {
       log.AddStoredLine(place, text);
     }},
    {"AddOwnedLine",
     [](StatusLog& log, std::string*, const std::string& text) { log.AddOwnedLine(text); }},
};

TEST_F(StatusLogTest, ClearingDropsWhatAHugePageHadLeft) {
  for (const Way& way : kWays) {
    for (const char* typed : {"", "typed"}) {
      std::string place;
      view_.setPlainText(typed);
      way.add(log_, &place, std::string(3 * StatusLog::kSliceBytes, 'a'));
      ASSERT_TRUE(log_.Loading()) << way.what;
      QTest::qWait(1);
      log_.Clear();
      EXPECT_FALSE(log_.Loading()) << way.what;
      EXPECT_FALSE(view_.isReadOnly()) << way.what;
      log_.AddLine("next");
      QTest::qWait(10);
      EXPECT_EQ(QString("next\n"), Shown()) << way.what;
      EXPECT_EQ(0, SoftBreaks()) << way.what;
      log_.Clear();
    }
  }
}

// "<p>这是 <n></p>" lines with the given break, up to `bytes`.
std::string HtmlLines(size_t bytes, const std::string& line_break) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "<p>\xD5\xE2\xCA\xC7 " + std::to_string(i) + "</p>" + line_break;
  }
  return text;
}

// Lines with breaks of every form, most of them a single line break pair
// "\r\n" or "\n\r" whose halves fall on either side of a slice's end.
std::string BreaksAtSliceEnds() {
  std::string text;
  const char* breaks[] = {"\r\n", "\n\r", "\r", "\n"};
  for (size_t end = StatusLog::kSliceBytes; end <= 3 * StatusLog::kSliceBytes;
       end += StatusLog::kSliceBytes) {
    for (int i = 0; text.size() + 100 < end - 1; ++i) {
      text += std::string(40 + i % 50, 'a' + i % 26) + breaks[i % 4];
    }
    text.append(end - 1 - text.size(), 'x');
    text += (end / StatusLog::kSliceBytes) % 2 ? "\r\n" : "\n\r";
  }
  return text + "end";
}

// Markup without a single break, as minified pages come.
std::string MinifiedRun(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "<div class=\"c" + std::to_string(i) + "\">\xD5\xE2\xCA\xC7\xB5\xDA</div>";
  }
  return text;
}

// Double-byte characters only: no byte to prefer a cut behind, and every
// block or soft cut falls between two of them.
std::string ChineseRun(size_t bytes, const std::string& line_break, size_t line_bytes) {
  std::string text;
  while (text.size() < bytes) {
    for (size_t i = 0; i < line_bytes; i += 2) text += "\xD6\xD0";
    text += line_break;
  }
  return text;
}

// A huge text goes into the view in packed blocks, yet the view gives back
// exactly the text with each line break as "\n", whatever its breaks, the
// lines around it and the way it came in; a text added meanwhile follows it.
TEST_F(StatusLogTest, AHugeTextGoesInPackedAndComesBackExactly) {
  const size_t size = StatusLog::kSliceBytes + 4321;
  struct {
    const char* what;
    std::vector<std::string> texts;  // added one after another
    bool soft;                       // a run without breaks has to be cut
  } cases[] = {
      {"CR LF lines", {HtmlLines(size, "\r\n")}, false},
      {"LF CR lines", {HtmlLines(size, "\n\r")}, false},
      {"lone CR and lone LF lines", {HtmlLines(size, "\r") + HtmlLines(size, "\n")}, false},
      {"break pairs split at slice ends", {BreaksAtSliceEnds()}, false},
      {"one run without breaks", {MinifiedRun(2 * StatusLog::kSliceBytes)}, true},
      {"double-byte characters only, one run", {ChineseRun(size, "", size)}, true},
      {"double-byte lines of about a block",
       {ChineseRun(size, "\r\n", 2 * StatusLog::kBlockChars - 2)},
       false},
      {"a run between lines", {"head\r\n" + MinifiedRun(size) + "\n\rtail\r\n"}, true},
      {"a huge text added while another goes in",
       {HtmlLines(size, "\r\n"), "small\r\nlines", MinifiedRun(size)},
       true},
  };
  for (const Way& way : kWays) {
    for (const auto& c : cases) {
      for (const char* typed : {"", "typed"}) {
        const std::string what =
            std::string(way.what) + ", " + c.what + ", typed \"" + typed + "\"";
        log_.Clear();
        view_.setPlainText(typed);
        std::vector<std::string> places(c.texts.size());
        QString expected = typed;
        // By the rule of AddLine: a line break in front unless the text
        // ends with one, and then one behind.
        auto add_expected = [&](const std::string& text) {
          if (expected.isEmpty() || expected.endsWith(u'\n')) {
            expected += ShownAlone(text);
          } else {
            expected += "\n" + ShownAlone(text).chopped(1);
          }
        };
        for (size_t i = 0; i < c.texts.size(); ++i) {
          way.add(log_, &places[i], c.texts[i]);
          add_expected(c.texts[i]);
        }
        log_.AddLine("after");
        add_expected("after");
        EXPECT_TRUE(view_.isReadOnly()) << what;
        WaitUntilLoaded(log_);
        EXPECT_FALSE(view_.isReadOnly()) << what;
        EXPECT_TRUE(Shown() == expected) << what;
        EXPECT_TRUE(view_.CopyAll() == expected) << what;
        EXPECT_EQ(c.soft, SoftBreaks() > 0) << what;
        // Few blocks, none too long to lay out at once.
        EXPECT_LE(view_.blockCount(), expected.size() / StatusLog::kBlockChars + 8) << what;
        int longest = 0;
        for (QTextBlock b = view_.document()->begin(); b.isValid(); b = b.next()) {
          longest = std::max(longest, b.length());
        }
        EXPECT_LE(longest, 3 * StatusLog::kBlockChars) << what;
      }
    }
  }
}

// Where a long run was cut, the user's edits change the text by exactly
// what was typed: a break typed at or inside a continued block is one line
// break there, and deleting the soft break in front of such a block deletes
// no text.
TEST_F(StatusLogTest, EditsAtASoftBreakChangeOnlyWhatWasTyped) {
  log_.AddLine(MinifiedRun(2 * StatusLog::kSliceBytes));
  WaitUntilLoaded(log_);
  // A continued block well behind the one edited before.
  auto continued = [this](int number) {
    QTextBlock b = view_.document()->begin();
    for (int i = 0; b.isValid() && i < 10 * number; ++i) b = b.next();
    while (b.isValid() && b.userState() != LogView::kSoftBreak) b = b.next();
    return b;
  };
  int number = 1;
  struct {
    const char* what;
    int into_block;  // characters into the continued block
    Qt::Key key;
  } cases[] = {
      {"Enter at the block's start", 0, Qt::Key_Return},
      {"Enter inside the block", 7, Qt::Key_Return},
      {"Backspace at the block's start", 0, Qt::Key_Backspace},
      {"Backspace inside the block", 7, Qt::Key_Backspace},
      {"Delete at the end of the block before", -1, Qt::Key_Delete},
  };
  for (const auto& c : cases) {
    const QTextBlock block = continued(number++);
    ASSERT_TRUE(block.isValid()) << c.what;
    const QString before = Shown();
    const int position = block.position() + c.into_block;
    int soft_before = 0;  // soft breaks in front of the caret
    for (QTextBlock b = view_.document()->begin(); b.isValid() && b.position() <= position;
         b = b.next()) {
      soft_before += b.userState() == LogView::kSoftBreak;
    }
    const int offset = position - soft_before;
    QString expected = before;
    if (c.key == Qt::Key_Return) expected.insert(offset, u'\n');
    if (c.key == Qt::Key_Backspace && c.into_block > 0) expected.remove(offset - 1, 1);
    QTextCursor cursor(view_.document());
    cursor.setPosition(position);
    view_.setTextCursor(cursor);
    QTest::keyClick(&view_, c.key);
    EXPECT_TRUE(Shown() == expected) << c.what;
    EXPECT_TRUE(view_.CopyAll() == expected) << c.what;
  }
}

}  // namespace
}  // namespace pagewick
