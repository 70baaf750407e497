// The four test steps, driven through the window against servers of the test.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include "app/widget_text.h"
#include "form_fixture.h"
#include "support/scripted_server.h"
#include "window_driver.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

const QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class RuleStepsTest : public FormFixture {};

TEST_F(RuleStepsTest, EachStepRefusesWhileItsFieldIsEmpty) {
  auto form = MakeForm();
  struct {
    QPushButton* button;
    const char* refusal;
  } steps[] = {
      {form->ChapterViews, "请先显示章节列表的源码"},
      {form->ChapterView, "请先显示列表范围"},
      {form->bodyViews, "请先显示章节源码"},
      {form->startBtn, "请先测试规则是否正确..."},
  };
  for (const auto& step : steps) {
    // The seeded line would come back from LogMessages as "| old", so a list holding only the
    // refusal shows that the step emptied the log first.
    form->novelText->setPlainText("old");
    // Qt delivers no click to a disabled button, and the start button is locked until step (4) has
    // run, so each button is enabled by force to reach its refusal.
    step.button->setEnabled(true);
    QTest::mouseClick(step.button, Qt::LeftButton);
    EXPECT_EQ(QStringList{U(step.refusal)}, LogMessages(*form)) << step.refusal;
  }
  form->novelList->clear();
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  EXPECT_EQ(QStringList{U("请输入章节列表源码")}, LogMessages(*form));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(RuleStepsTest, FourStepsCutShowAndUnlockTheStart) {
  const std::string list_page = Gbk(
      "<html><div class=\"booklist\"><li><a href=\"/b/1.html\">一</a></li>\r\n"
      "<li><a href=\"/b/2.html\">二</a></li></div><div class=\"tishi\">x</div></html>");
  const std::string chapter_page = Gbk(
      "<h2>第一章 <i>开始</i></h2><div class=\"cont\">&nbsp;&nbsp;第一段<br />第二段<p>三</p>"
      "<div class=\"chapter_Turnpage\">");
  ScriptedServer server(std::map<std::string, Route>{
      {"/list", {HttpResponse(list_page), milliseconds(0)}},
      {"/b/1.html", {HttpResponse(chapter_page), milliseconds(0)}},
  });
  auto form = MakeForm();
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the test
  // emits it itself. Index 1 leaves the page's GBK bytes unconverted.
  form->novelCodeBox->setCurrentIndex(1);
  emit form->novelCodeBox->activated(1);
  form->novelList->setText(QString::fromStdString(server.Url("/list")));
  // The link's href is appended to this address, so "/b/1.html" gives exactly
  // server.Url("/b/1.html").
  form->novelIndex1->setText(QString::fromStdString(server.Url("")));

  QTest::mouseClick(form->listViews, Qt::LeftButton);
  EXPECT_EQ(list_page, form->listPageSource);
  EXPECT_EQ((QStringList{U("正在显示源码，如果显示乱码或者不显示，请切换网站编码..."),
                         U("| <html><div class=\"booklist\"><li><a href=\"/b/1.html\">一</a></li>")}),
            LogMessages(*form).mid(0, 2));

  QTest::mouseClick(form->ChapterViews, Qt::LeftButton);
  // The expected block starts behind the opening booklist tag and ends right before the tishi div,
  // so the closing div tag and the CR LF between the items stay in.
  const std::string block = Gbk(
      "<li><a href=\"/b/1.html\">一</a></li>\r\n<li><a href=\"/b/2.html\">二</a></li></div>");
  EXPECT_EQ(block, form->listBlock);

  QTest::mouseClick(form->ChapterView, Qt::LeftButton);
  EXPECT_EQ(chapter_page, form->chapterPageSource);
  const QStringList shown = LogMessages(*form);
  ASSERT_GE(shown.size(), 3);
  EXPECT_EQ(U("正在测试章节规则，请稍候..."), shown[0]);
  EXPECT_EQ("| " + QString::fromStdString(server.Url("/b/1.html")), shown[1]);
  // 22 is the length of the request line: 3 for GET, 9 for the path, 8 for the version and 2
  // spaces.
  EXPECT_EQ("GET /b/1.html HTTP/1.1", server.Requests().back().substr(0, 22));

  EXPECT_FALSE(form->startBtn->isEnabled());
  QTest::mouseClick(form->bodyViews, Qt::LeftButton);
  EXPECT_TRUE(form->startBtn->isEnabled());
  // The title keeps its inner tags and the body its p tags and entities, but the br tag has become
  // a line break, hence two body lines.
  EXPECT_EQ((QStringList{U("正在测试正文规则，请稍候..."), U("这是测试的标题："),
                         U("| 第一章 <i>开始</i>"), U("这是测试的正文："),
                         U("| &nbsp;&nbsp;第一段"), U("| 第二段<p>三</p>")}),
            LogMessages(*form));

  // Repeating step (2) with markers that cut nothing empties only its own field.
  form->listEnd->setText("nowhere");
  QTest::mouseClick(form->ChapterViews, Qt::LeftButton);
  EXPECT_EQ("", form->listBlock);
  EXPECT_EQ(chapter_page, form->chapterPageSource);
  EXPECT_TRUE(form->startBtn->isEnabled());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(RuleStepsTest, FailedFetchKeepsThePreviousPage) {
  ScriptedServer server(std::map<std::string, Route>{
      {"/list", {HttpResponse("first page"), milliseconds(0)}},
  });
  auto form = MakeForm();
  form->novelList->setText(QString::fromStdString(server.Url("/list")));
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  ASSERT_EQ("first page", form->listPageSource);

  // This path has no route, so the server answers 404. The first page must outlive that: the log
  // gets the opening message but no page line, and the error goes to reports_.
  form->novelList->setText(QString::fromStdString(server.Url("/missing")));
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  EXPECT_EQ("first page", form->listPageSource);
  EXPECT_EQ(QStringList{U("正在显示源码，如果显示乱码或者不显示，请切换网站编码...")},
            LogMessages(*form));
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ("HTTP/1.1 404 Not Found.", reports_[0]);
}

TEST_F(RuleStepsTest, Utf8SiteIsConvertedOnlyInUtf8Mode) {
  const std::string utf8 = "<p>\xE4\xB8\xAD\xE6\x96\x87</p>";  // 中文
  ScriptedServer server(Script::Bytes(HttpResponse(utf8)));
  auto form = MakeForm();
  form->novelList->setText(QString::fromStdString(server.Url("/")));
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  // Three UTF-8 bytes per character have become two GBK ones: E4 B8 AD is now D6 D0, and E6 96 87
  // is CE C4.
  EXPECT_EQ("<p>\xD6\xD0\xCE\xC4</p>", form->listPageSource);

  form->novelCodeBox->setCurrentIndex(1);
  emit form->novelCodeBox->activated(1);
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  EXPECT_EQ(utf8, form->listPageSource);
}

// While a fetch waits, the window goes on handling events: a nested click
// runs to its end, its failure ends only itself, and the outer fetch then
// completes.
TEST_F(RuleStepsTest, WindowAnswersWhileAFetchWaits) {
  ScriptedServer server(Script().WaitForSignal().Send(HttpResponse("the list")));
  auto form = MakeForm();
  form->novelList->setText(QString::fromStdString(server.Url("/slow")));
  // Planted by hand, so that step (3) has a link to follow without steps (1) and (2) having run.
  form->listBlock = "<li><a href=\"/x\">";
  form->novelIndex1->setText("https://example.invalid");
  bool nested_ran = false;
  // Armed before the outer click, because that click returns only when its fetch is over. The
  // returned timer must be held: dropping it would delete it and leave the server waiting for its
  // signal.
  auto nested = WhenReady([&] { return server.connection_count() == 1; },
                          [&] {
                            QTest::mouseClick(form->ChapterView, Qt::LeftButton);
                            // Reached only after the nested handler has returned. The signal comes
                            // last, so the outer answer cannot arrive before the nested step is
                            // over.
                            nested_ran = true;
                            server.Signal();
                          });
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  EXPECT_TRUE(nested_ran);
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ("IOHandler value is not valid.", reports_[0]);
  EXPECT_EQ("the list", form->listPageSource);
  // The nested step emptied the log; the outer one then added its page.
  EXPECT_EQ((QStringList{U("正在测试章节规则，请稍候..."), "| https://example.invalid/x",
                         "| the list"}),
            LogMessages(*form));
}

}  // namespace
}  // namespace pagewick
