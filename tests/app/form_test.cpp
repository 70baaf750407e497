// The window as a new user meets it: controls, first start, settings, close.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/widget_text.h"
#include "form_fixture.h"
#include "support/default_setup_ini.h"

namespace pagewick {
namespace {

// Checks the window from its first layout to its last write, each test starting in an empty
// folder. Forms are built and read directly, mostly without being shown, and destroying one stands
// for closing the program: that is when setup.ini is written. Tests about stored settings
// therefore either write the file before building a form or destroy one form and build a second.
TEST_F(FormFixture, ControlsStandWhereTheDefinitionPutsThem) {
  auto form = MakeForm();
  EXPECT_EQ(QSize(826, 768), form->size());
  EXPECT_TRUE(form->windowTitle().startsWith(QString::fromUtf8("Pagewick小说下载工具 ")));
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  // geometry() counts from the corner of the parent widget, not of the window, and is valid
  // without showing the form.
  struct {
    QWidget* control;
    QRect geometry;
  } boxes[] = {
      {form->Box1, {3, 1, 822, 448}},         {form->Box2, {3, 456, 822, 307}},
      {form->novelNameEdit, {64, 16, 145, 20}}, {form->novelCodeBox, {288, 16, 145, 20}},
      {form->novelIndex1, {528, 16, 289, 20}}, {form->novelList, {96, 46, 609, 20}},
      {form->listViews, {720, 44, 89, 25}},   {form->ChapterViews, {720, 84, 89, 25}},
      {form->startBtn, {16, 392, 545, 41}},   {form->bodyViews, {720, 254, 89, 25}},
      {form->listStart, {96, 88, 313, 20}},   {form->listEnd, {504, 89, 201, 20}},
      {form->ChapterStart, {96, 139, 313, 20}}, {form->ChapterEnd, {504, 139, 201, 20}},
      {form->titleStart, {96, 195, 313, 20}}, {form->titleEnd, {504, 196, 201, 20}},
      {form->bodyStart, {96, 251, 313, 20}},  {form->bodyEnd, {504, 259, 209, 20}},
      {form->stopBtn, {576, 392, 233, 41}},   {form->savebtn, {728, 200, 57, 41}},
      {form->paraedit, {96, 288, 313, 20}},   {form->ChapterView, {720, 136, 89, 25}},
      {form->novelText, {2, 14, 818, 291}},   {form->novel, {560, 64, 185, 89}},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(b.geometry, b.control->geometry()) << b.control->objectName().toStdString();
  }
  struct {
    QLabel* label;
    QPoint where;
    const char* text;
  } labels[] = {
      {form->novelName, {8, 20}, "小说名称:"},       {form->novelCode, {224, 20}, "网站编码:"},
      {form->novelIndex, {448, 20}, "章节补全地址:"}, {form->novelChapter, {8, 50}, "章节列表地址:"},
      {form->novelListStart, {8, 93}, "列表开始标记:"}, {form->novelListEnd, {424, 93}, "列表结束标记:"},
      {form->ChapterStartEdit, {8, 143}, "章节开始标记:"}, {form->ChapterEndEdit, {424, 143}, "章节结束标记:"},
      {form->novelTitleStart, {8, 199}, "标题开始标记:"}, {form->novelTitleEnd, {424, 200}, "标题结束标记:"},
      {form->novelBodyStart, {8, 255}, "正文开始标记:"}, {form->novelBodyEnd, {424, 263}, "正文结束标记:"},
      {form->paralabel, {8, 292}, "换行标记:"},      {form->notice, {664, 352}, "拒绝广告，从我做起！"},
      {form->tips, {8, 347}, "提示：采集时会自动替换所有HTML标记！采集完成后会以您填写的小说名称自动保存在软件当前目录……"},
  };
  for (const auto& l : labels) {
    EXPECT_EQ(l.where, l.label->pos()) << l.text;
    EXPECT_EQ(QString::fromUtf8(l.text), l.label->text());
  }
  EXPECT_EQ(form->thank->pos(), QPoint(208, 320));
  // The colour each label is drawn with, by the role it draws its text in.
  EXPECT_EQ(QColor(Qt::red), form->tips->palette().color(form->tips->foregroundRole()));
  // Compared with the palette's own link colour rather than a fixed one, since that colour depends
  // on the style in use.
  EXPECT_EQ(form->notice->palette().color(QPalette::Link),
            form->notice->palette().color(form->notice->foregroundRole()));
  // pixelSize() is -1 for a font set in points, so this also requires the size to be given in
  // pixels.
  EXPECT_EQ(12, form->font().pixelSize());
  EXPECT_EQ(QString::fromUtf8("此处填写待保存小说的名字"), form->novelNameEdit->toolTip());
  EXPECT_EQ(QString::fromUtf8("有些网站的章节地址为短地址，此时需要填写详细地址！"),
            form->novelIndex1->toolTip());
}

TEST_F(FormFixture, FirstStartShowsTheDefaultsAndCreatesNoFile) {
  auto form = MakeForm();
  const char* expected[][2] = {
      {"novelNameEdit", "陈二狗的妖孽人生"},
      {"novelIndex1", "http://www.quanben.net"},
      {"novelList", "http://www.quanben.net/chenergoudeyaonierensheng/"},
      {"listStart", "<div class=\"booklist\">"},
      {"listEnd", "<div class=\"tishi\">"},
      {"ChapterStart", "<li><a href=\""},
      {"ChapterEnd", "\">"},
      {"titleStart", "<h2>"},
      {"titleEnd", "</h2>"},
      {"bodyStart", "<div class=\"cont\">"},
      {"bodyEnd", "<div class=\"chapter_Turnpage\">"},
      {"paraedit", "<br />"},
  };
  for (const auto& e : expected) {
    // The lookup goes by object name, so the names set on the widgets must match the strings in
    // the table.
    auto* edit = form->findChild<QLineEdit*>(e[0]);
    ASSERT_NE(nullptr, edit) << e[0];
    EXPECT_EQ(QString::fromUtf8(e[1]), edit->text()) << e[0];
  }
  EXPECT_EQ(0, form->novelCodeBox->currentIndex());
  // Index 0 of the encoding box goes with utf8Mode 1, and index 1 with utf8Mode 0.
  EXPECT_EQ(1, form->utf8Mode);
  EXPECT_EQ(0, form->stopFlag);
  EXPECT_FALSE(form->startBtn->isEnabled());
  EXPECT_FALSE(form->stopBtn->isEnabled());
  EXPECT_TRUE(form->novelText->toPlainText().isEmpty());
  // The defaults come from the program itself; the file must still be absent while the window is
  // open.
  EXPECT_FALSE(FileExists("setup.ini"));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(FormFixture, TabVisitsTheControlsInOrderAndNeverTheHiddenOnes) {
  auto form = MakeForm();
  form->show();
  // focusWidget() answers for the active window only, so without this the loop could find no
  // focused widget.
  QApplication::setActiveWindow(form.get());
  form->novelNameEdit->setFocus();
  std::vector<QString> visited;
  // There are 18 stops in the ring, so 20 steps also show the wrap: the last two names are the
  // first two again. The name is noted before Tab is pressed, which makes the starting box the
  // first entry. Tab must also leave novelText, a text editor that could otherwise take it as
  // input.
  for (int i = 0; i < 20; ++i) {
    visited.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                  : QString("<none>"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // startBtn and stopBtn are disabled at first, so Tab passes them by.
  const std::vector<QString> expected = {
      "novelNameEdit", "novelCodeBox", "novelIndex1",  "novelList", "listViews",
      "ChapterViews",  "bodyViews",    "listStart",    "listEnd",   "ChapterStart",
      "ChapterEnd",    "titleStart",   "titleEnd",     "bodyStart", "bodyEnd",
      "paraedit",      "ChapterView",  "novelText",    "novelNameEdit", "novelCodeBox"};
  EXPECT_EQ(expected, visited);
  // Says something only because the form was shown; before that, isVisible() is false for all its
  // controls.
  EXPECT_FALSE(form->savebtn->isVisible());
  EXPECT_FALSE(form->novel->isVisible());
}

TEST_F(FormFixture, NormalEndWritesTheThirteenKeysInOrder) {
  MakeForm().reset();
  const std::string expected = Utf8ToGbkForTest(kDefaultSetupIniUtf8);
  // The whole file is compared byte for byte, so a changed order, an extra key or another line
  // ending fails here.
  EXPECT_EQ(expected, ReadFile("setup.ini"));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(FormFixture, SettingsComeBackAfterARestart) {
  {
    // Values that a plain ini reader tends to lose: an empty one, which must not fall back to the
    // default "<br />", one with blanks at both ends, and one wrapped in quotes.
    auto form = MakeForm();
    form->novelCodeBox->setCurrentIndex(1);
    form->paraedit->setText("");
    form->titleStart->setText(" <h1 class='t'> ");
    form->ChapterEnd->setText("\"x\"");
    form->novelNameEdit->setText(QString::fromUtf8("书名€"));  // GBK lacks nothing here but €→0x80
  }
  // The first form was destroyed at the end of the block, so this one loads what it wrote.
  auto form = MakeForm();
  EXPECT_EQ(1, form->novelCodeBox->currentIndex());
  EXPECT_EQ(0, form->utf8Mode);
  EXPECT_EQ(QString(), form->paraedit->text());
  EXPECT_EQ(QString(" <h1 class='t'> "), form->titleStart->text());
  EXPECT_EQ(QString("\"x\""), form->ChapterEnd->text());
  EXPECT_EQ(QString::fromUtf8("书名€"), form->novelNameEdit->text());
}

TEST_F(FormFixture, EncodingOtherThanLowerCaseGb2312MeansUtf8) {
  // The value is matched exactly: "GB2312" in capitals counts as unknown, just as the empty value
  // does, and gives index 0 with mode 1.
  for (const char* value : {"GB2312", "gbk", "", "utf-8"}) {
    WriteFile("setup.ini", Utf8ToGbkForTest("[配置文件]\r\n网站编码=") + value + "\r\n");
    auto form = MakeForm();
    EXPECT_EQ(0, form->novelCodeBox->currentIndex()) << value;
    EXPECT_EQ(1, form->utf8Mode) << value;
  }
}

TEST_F(FormFixture, PickingAnEncodingSetsTheMode) {
  auto form = MakeForm();
  form->novelCodeBox->setCurrentIndex(1);
  // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so the
  // test sends it itself.
  emit form->novelCodeBox->activated(1);
  EXPECT_EQ(0, form->utf8Mode);
  form->novelCodeBox->setCurrentIndex(0);
  emit form->novelCodeBox->activated(0);
  EXPECT_EQ(1, form->utf8Mode);
}

TEST_F(FormFixture, BadSettingsFilesStillOpenTheWindow) {
  const std::string long_value(3000, 'x');
  // Longer than the 2047 characters that are kept of a value, as the check on titleStart shows.
  const std::string files[] = {
      "",
      std::string("\0\x01\xFF\xFE[\x00=", 7),
      Utf8ToGbkForTest("[配置文件]\r\n章节开始=A\r\n章节开始=B\r\nno equals sign\r\n标题开始=") +
          long_value + "\r\n",
  };
  for (const auto& content : files) {
    WriteFile("setup.ini", content);
    auto form = MakeForm();
    EXPECT_TRUE(reports_.empty());
    // Picks out the third file. Of its two 章节开始 lines the first wins, giving "A", and the line
    // without an equals sign does not keep 标题开始 after it from being read.
    if (content.find("no equals") != std::string::npos) {
      EXPECT_EQ(QString("A"), form->ChapterStart->text());
      EXPECT_EQ(QString(2047, 'x'), form->titleStart->text());
    }
  }
}

TEST_F(FormFixture, ReadOnlySettingsFileIsReportedAfterTheWindowHasGone) {
  WriteFile("setup.ini", "[x]\r\n");
  // Permission bits do not hold back root, so this test needs an ordinary user.
  chmod(Path("setup.ini").c_str(), 0444);
  auto form = MakeForm();
  form->show();
  bool visible_at_report = true;
  // unique_ptr::reset clears its pointer before it deletes the form, so form.get() would be null
  // inside the sink; the raw pointer still reaches the window while it is being destroyed.
  TForm1* window = form.get();
  // Replaces the sink from MakeForm, so it has to fill reports_ as well.
  form->SetFailureSink([&](const std::string& text) {
    reports_.push_back(text);
    visible_at_report = window->isVisible();
  });
  form.reset();
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ("Unable to write to " + Path("setup.ini") + ".", reports_[0]);
  EXPECT_FALSE(visible_at_report);
  // A failed write must leave the old content whole, neither emptied nor half written.
  EXPECT_EQ("[x]\r\n", ReadFile("setup.ini"));
}

}  // namespace
}  // namespace pagewick
