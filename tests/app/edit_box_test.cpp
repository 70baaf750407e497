// The edit boxes: bytes kept through a close, pasted line breaks, no cap.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "app/main.h"
#include "app/widget_text.h"
#include "form_fixture.h"

namespace pagewick {
namespace {

// Runs setup.ini bytes through the window's edit boxes and back. Most tests write a raw value
// under one key, build a form that loads it, leave, type into or paste over the box, then destroy
// the form, which writes its settings, and compare what StoredTitleStart cuts out of the file. The
// file is read only after the form is gone, hence the inner blocks and resets. Section and key are
// spelled as GBK bytes because the file is searched undecoded.
const std::string kSection = "[\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE]\r\n";  // [配置文件]
const std::string kTitleStartKey = "\xB1\xEA\xCC\xE2\xBF\xAA\xCA\xBC";    // 标题开始

// The value of 标题开始 as the file holds it after a close.
std::string StoredTitleStart(const std::string& file) {
  const std::string key = kTitleStartKey + "=";
  const size_t at = file.find(key);
  if (at == std::string::npos) return "<missing>";
  const size_t from = at + key.size();
  // With no line break after the value, find gives npos; the huge count that results makes substr
  // run to the end of the file.
  return file.substr(from, file.find("\r\n", from) - from);
}

TEST_F(FormFixture, UntouchedValuesGoBackByteForByte) {
  const std::string cut_on_lead = std::string(2046, 'x') + "\xD6";
  // The third value's literal is split after \xFF because "a" is a hex digit and would otherwise
  // be read as part of the escape.
  struct {
    const char* what;
    std::string value;
  } cases[] = {
      {"cut at 2047 bytes on a lead byte", std::string(2046, 'x') + "\xD6\xD0"},
      {"user-defined codes", "\xA2\xAB<\xAA\xA1>\xF8\xA1\xA1\x40\xFE\xA0"},
      {"bytes that are no GBK", "\xFF" "a\x80\xD6"},
      {"plain", "<div class=\"cont\">"},
  };
  for (const auto& c : cases) {
    WriteFile("setup.ini", kSection + kTitleStartKey + "=" + c.value + "\r\n");
    MakeForm().reset();
    // Just the first case is longer than 2047 bytes: 2046 x's and a two-byte character make 2048,
    // so the cut leaves the lead byte \xD6 without its partner.
    const std::string expected = c.value.size() > 2047 ? cut_on_lead : c.value;
    EXPECT_EQ(expected, StoredTitleStart(ReadFile("setup.ini"))) << c.what;
  }
}

TEST_F(FormFixture, EditedValuesKeepTheirUserDefinedCodes) {
  WriteFile("setup.ini", kSection + kTitleStartKey + "=\xAA\xA1<\xA2\xAB\r\n");
  {
    auto form = MakeForm();
    form->titleStart->setFocus();
    // Puts the caret behind the loaded text with nothing selected, so the typed keys append and
    // replace nothing.
    form->titleStart->end(false);
    QTest::keyClicks(form->titleStart, "h2>");
  }
  EXPECT_EQ("\xAA\xA1<\xA2\xAB" "h2>", StoredTitleStart(ReadFile("setup.ini")));
}

TEST_F(FormFixture, AValueEditedBackToItsTextKeepsItsBytes) {
  const std::string value = std::string(2046, 'x') + "\xD6";
  // The "z" is byte 2048 and falls to the length cut, so the form loads exactly `value`, ending in
  // a lone lead byte.
  WriteFile("setup.ini", kSection + kTitleStartKey + "=" + value + "z\r\n");
  {
    auto form = MakeForm();
    const QString shown = form->titleStart->text();
    form->titleStart->setText(shown + "y");
    EXPECT_EQ(std::string(2046, 'x') + "?y", EditBytes(form->titleStart));  // as a run reads it
    // The edited text turned the lone byte into "?". Setting the shown text again must bring back
    // the loaded \xD6, not store that "?".
    form->titleStart->setText(shown);
  }
  EXPECT_EQ(value, StoredTitleStart(ReadFile("setup.ini")));
}

TEST_F(FormFixture, PastingKeepsTheTextBeforeTheFirstLineBreak) {
  struct {
    const char* box;     // before the paste; "|" marks the caret
    const char* pasted;
    const char* after;
  } cases[] = {
      {"<h|>", "1\n2", "<h1>"},
      {"<h|>", "1\r\n2", "<h1>"},
      {"<h|>", "12\r", "<h12>"},
      {"<h|>", "\nabc", "<h>"},
      {"|", "a\rb\nc", "a"},
      {"ab|", "cd", "abcd"},
  };
  auto form = MakeForm();
  QLineEdit* box = form->titleStart;
  for (const auto& c : cases) {
    const QString before = QString::fromUtf8(c.box);
    // remove() changes the string it is called on, so it works on a copy; `before` keeps its "|"
    // for the caret position, 2 in "<h|>".
    box->setText(QString(before).remove(u'|'));
    box->setCursorPosition(static_cast<int>(before.indexOf(u'|')));
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    box->paste();
    EXPECT_EQ(QString::fromUtf8(c.after), box->text()) << c.box << " + " << c.pasted;
  }
  // The cut must also reach the file: "<h" plus the pasted "2>" is stored as "<h2>", without the
  // second line.
  box->setText("<h");
  box->end(false);
  QGuiApplication::clipboard()->setText("2>\n</h2>");
  box->paste();
  form.reset();
  EXPECT_EQ("<h2>", StoredTitleStart(ReadFile("setup.ini")));
}

TEST_F(FormFixture, EditBoxesHaveNoLengthLimit) {
  auto form = MakeForm();
  // Far above the 32767 characters at which a QLineEdit stops by default; both setText and a typed
  // key have to get past that.
  const QString long_text(1'100'000, u'a');
  form->novelList->setText(long_text);
  EXPECT_EQ(long_text.size(), form->novelList->text().size());
  form->novelList->end(false);
  QTest::keyClick(form->novelList, Qt::Key_B);
  EXPECT_EQ(long_text.size() + 1, form->novelList->text().size());
}

}  // namespace
}  // namespace pagewick
