#include "app/failure_report.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace pagewick {
namespace {

TEST(FailureReportTest, AppendsFullStopByTheLastCharacter) {
  struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Connection timed out.", "Connection timed out."},
      {"Unable to write to /x/setup.ini", "Unable to write to /x/setup.ini."},
      {"Read Timeout", "Read Timeout."},
      {"code 7", "code 7."},                                       // digit
      {"Socket Error # 10061\r\n", "Socket Error # 10061\r\n"},    // line break
      {"a ", "a "},                                                // blank
      {"wait!", "wait!"},                                          // below "."
      {"a-", "a-"},
      {"a/", "a/."},                                               // "/" is above "."
      {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4."},                   // 中文
      {"\xA3\xA1", "\xA3\xA1."},                                   // full-width ！
      // After a lead byte, "." is the second byte of one character, not a
      // full stop of its own.
      {"\xD6.", "\xD6.."},
      {"x\xD6", "x\xD6."},                                         // lead byte cut off
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, FailureReportText(c.message)) << c.message;
  }
}

// What a server sends as its status line is shown as it is, never as markup.
TEST(FailureReportTest, ShowsItsTextAsPlainText) {
  const char* texts[] = {"HTTP/1.1 404 <b>x</b>.", "<html><i>a</i>&amp;", "a & b <br> c."};
  for (const char* text : texts) {
    QString shown = "<no box>";
    Qt::TextFormat format = Qt::RichText;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
      shown = label->text();
      format = label->textFormat();
      box->accept();
    });
    ShowFailureBox(text);
    EXPECT_EQ(QString::fromLatin1(text), shown);
    EXPECT_EQ(Qt::PlainText, format) << text;
  }
}

}  // namespace
}  // namespace pagewick
