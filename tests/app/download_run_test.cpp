// Whole downloads through the window: the four steps, 开始采集下载, the file.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>

#include "app/widget_text.h"
#include "form_fixture.h"
#include "support/novel_site.h"
#include "support/nginx_server.h"
#include "support/scripted_server.h"
#include "window_driver.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

const QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class DownloadRunTest : public FormFixture {
 protected:
  // Points the window at a site whose list page is prefix + "/book/index.html".
  void PointAt(TForm1& form, const std::string& prefix, bool utf8) {
    form.novelIndex1->setText(QString::fromStdString(prefix));
    form.novelList->setText(QString::fromStdString(prefix + "/book/index.html"));
    form.novelCodeBox->setCurrentIndex(utf8 ? 0 : 1);
    emit form.novelCodeBox->activated(utf8 ? 0 : 1);
    form.novelNameEdit->setText(U("测试小说"));
  }
  void RunTestSteps(TForm1& form) {
    for (QPushButton* step : {form.listViews, form.ChapterViews, form.ChapterView, form.bodyViews}) {
      QTest::mouseClick(step, Qt::LeftButton);
    }
    ASSERT_TRUE(form.startBtn->isEnabled()) << LogMessages(form).join('\n').toStdString();
  }
  std::string NovelFile() { return ReadFile("测试小说.txt"); }
  QString SaveLine() const {
    return U("保存成功,路径为:") + QString::fromStdString(folder_) + U("测试小说.txt");
  }
  static QStringList ChapterLines(const NovelSite& site, int from, int to) {
    QStringList lines;
    for (int n = from; n <= to; ++n) {
      lines << U("当前第 ") + QString::number(n) + U(" 个章节:") +
                   ToWidgetText(site.chapters[n - 1].title);
    }
    return lines;
  }
  // Serves `site` with a scripted server; `script_for` may replace the
  // script of a path.
  static std::map<std::string, Route> Routes(const NovelSite& site) {
    std::map<std::string, Route> routes;
    routes["/book/index.html"] = {HttpResponse(site.list_page), milliseconds(0)};
    for (const auto& chapter : site.chapters) {
      routes[chapter.path] = {HttpResponse(chapter.page), milliseconds(0)};
    }
    return routes;
  }
};

TEST_F(DownloadRunTest, WholeNovelFromNginxInBothEncodings) {
  const NovelSite site = MakeNovelSite(50);
  char pattern[] = "/tmp/pagewick-site-XXXXXX";
  const std::string root = mkdtemp(pattern);
  site.WriteTo(root);
  NginxServer nginx = NginxServer::Start(root);
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "utf-8 site" : "gbk site");
    auto form = MakeForm();
    PointAt(*form, nginx.Url(utf8 ? "/utf8" : "/gbk"), utf8);
    RunTestSteps(*form);
    QTest::mouseClick(form->startBtn, Qt::LeftButton);
    QStringList expected{U("正在扫描章节目录...")};
    expected << ChapterLines(site, 1, 50) << U("采集完成...") << SaveLine();
    EXPECT_EQ(expected, LogMessages(*form));
    EXPECT_EQ(site.ExpectedNovel(), NovelFile());
    EXPECT_TRUE(form->startBtn->isEnabled());
    EXPECT_FALSE(form->stopBtn->isEnabled());
    EXPECT_TRUE(reports_.empty());
  }
  std::system(("rm -rf '" + root + "'").c_str());
}

TEST_F(DownloadRunTest, TwoRunsAppendAndStopKeepsTheWaitingChapter) {
  const NovelSite site = MakeNovelSite(6);
  auto routes = Routes(site);
  ScriptedServer server([&](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/book/4.html") return Script().WaitForSignal().Send(routes[target].response);
    auto route = routes.find(target);
    return Script::Bytes(route == routes.end() ? HttpResponse("", "404 Not Found")
                                               : route->second.response);
  });
  server.Signal();  // the first run goes straight through
  auto form = MakeForm();
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  ASSERT_EQ(site.ExpectedNovel(), NovelFile());

  // Second run: stop while chapter 4 is being fetched; the server answers
  // right after the click.
  ScriptedServer slow([&](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/book/4.html") return Script().WaitForSignal().Send(routes[target].response);
    return Script::Bytes(routes[target].response);
  });
  PointAt(*form, slow.Url(""), false);
  auto stopper = WhenReady(
      [&] {
        for (const auto& r : slow.Requests()) {
          if (ScriptedServer::RequestTarget(r) == "/book/4.html") return true;
        }
        return false;
      },
      [&] {
        EXPECT_TRUE(form->stopBtn->isEnabled());
        QTest::mouseClick(form->stopBtn, Qt::LeftButton);
        EXPECT_TRUE(form->startBtn->isEnabled());
        slow.Signal();
      });
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  // Chapter 4 was on its way: it is still collected, then the run stops
  // before chapter 5.
  QStringList expected{U("正在扫描章节目录...")};
  expected << ChapterLines(site, 1, 4) << U("采集中断,请保存当前采集结果...") << U("采集完成...")
           << SaveLine();
  EXPECT_EQ(expected, LogMessages(*form));
  std::string first_four;
  for (int n = 0; n < 4; ++n) first_four += site.chapters[n].expected;
  EXPECT_EQ(site.ExpectedNovel() + first_four, NovelFile());
  EXPECT_EQ(4u, slow.Requests().size());
  EXPECT_EQ(1, form->stopFlag);
  EXPECT_TRUE(reports_.empty());
}

// 停止采集 while a chapter is on its way, its server answering within the
// grace: that chapter is still logged and appended; the run then ends before
// the next link with the interruption line or, during the last chapter, like
// a finished run.
TEST_F(DownloadRunTest, StopKeepsTheChapterOnItsWay) {
  const NovelSite site = MakeNovelSite(3);
  struct {
    int stop_during;
    milliseconds answer_after;  // counted from the request
  } cases[] = {
      {2, milliseconds(2000)},
      {3, milliseconds(500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop_during);
    reports_.clear();
    auto routes = Routes(site);
    const std::string held = site.chapters[c.stop_during - 1].path;
    ScriptedServer server([&](const std::string& request) {
      const std::string target = ScriptedServer::RequestTarget(request);
      if (target == held) return Script().Pause(c.answer_after).Send(routes[target].response);
      return Script::Bytes(routes[target].response);
    });
    auto form = MakeForm();
    PointAt(*form, server.Url(""), false);
    RunTestSteps(*form);
    auto stopper = WhenReady(
        [&] { return ScriptedServer::RequestTarget(server.Requests().back()) == held; },
        [&] { QTest::mouseClick(form->stopBtn, Qt::LeftButton); });
    QTest::mouseClick(form->startBtn, Qt::LeftButton);
    QStringList expected{U("正在扫描章节目录...")};
    expected << ChapterLines(site, 1, c.stop_during);
    if (c.stop_during < 3) expected << U("采集中断,请保存当前采集结果...");
    expected << U("采集完成...") << SaveLine();
    EXPECT_EQ(expected, LogMessages(*form));
    std::string collected;
    for (int n = 0; n < c.stop_during; ++n) collected += site.chapters[n].expected;
    EXPECT_EQ(collected, NovelFile());
    EXPECT_EQ(1, form->stopFlag);
    EXPECT_TRUE(reports_.empty());
  }
}

// A test step run inside a run's wait is not the run's: 停止采集 clicked
// while the step waits lets it go on and show its page. The grace of the
// run's own fetch counts from the click: within it chapter 2 is still
// collected; once it has passed (the step took longer) the run ends before
// chapter 2.
TEST_F(DownloadRunTest, StopLeavesATestStepInsideTheRunAlone) {
  const NovelSite site = MakeNovelSite(3);
  const std::string fresh = "<h2>fresh</h2>";
  struct {
    milliseconds grace;
    bool keeps_chapter_two;
  } cases[] = {
      {kStopGrace, true},
      {milliseconds(200), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grace.count());
    reports_.clear();
    auto routes = Routes(site);
    std::atomic<int> first_chapter_requests{0};
    ScriptedServer server([&](const std::string& request) {
      const std::string target = ScriptedServer::RequestTarget(request);
      // The run's fetch of chapter 2 waits until the step is done.
      if (target == "/book/2.html") return Script().WaitForSignal().Send(routes[target].response);
      // Step (3) before the run, the run, then step (3) inside the run,
      // whose page takes 1.5 s.
      if (target == "/book/1.html" && ++first_chapter_requests == 3) {
        return Script().Pause(milliseconds(1500)).Send(HttpResponse(fresh));
      }
      return Script::Bytes(routes[target].response);
    });
    auto form = MakeForm();
    form->SetStopGrace(c.grace);
    PointAt(*form, server.Url(""), false);
    RunTestSteps(*form);
    std::unique_ptr<QTimer> stopper;
    QStringList step_log;
    auto step = WhenReady(
        [&] {
          return ScriptedServer::RequestTarget(server.Requests().back()) == "/book/2.html";
        },
        [&] {
          stopper = WhenReady([&] { return first_chapter_requests == 3; },
                              [&] { QTest::mouseClick(form->stopBtn, Qt::LeftButton); });
          QTest::mouseClick(form->ChapterView, Qt::LeftButton);
          step_log = LogMessages(*form);
          EXPECT_EQ(fresh, form->chapterPageSource);
          server.Signal();
        });
    QTest::mouseClick(form->startBtn, Qt::LeftButton);
    QStringList expected{U("正在测试章节规则，请稍候..."),
                         "| " + QString::fromStdString(server.Url("/book/1.html")),
                         "| " + QString::fromStdString(fresh)};
    EXPECT_EQ(expected, step_log);
    // The run writes on below the step's lines.
    if (c.keeps_chapter_two) expected << ChapterLines(site, 2, 2);
    expected << U("采集中断,请保存当前采集结果...") << U("采集完成...") << SaveLine();
    EXPECT_EQ(expected, LogMessages(*form));
    EXPECT_EQ(site.chapters[0].expected + (c.keeps_chapter_two ? site.chapters[1].expected : ""),
              NovelFile());
    EXPECT_TRUE(reports_.empty());
  }
}

TEST_F(DownloadRunTest, FailureInChapterThreeOfTenKeepsWhatWasCollected) {
  const NovelSite site = MakeNovelSite(10);
  auto routes = Routes(site);
  routes["/book/3.html"] = {HttpResponse("gone", "404 Not Found"), milliseconds(0)};
  ScriptedServer server(routes);
  auto form = MakeForm();
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);

  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ("HTTP/1.1 404 Not Found.", reports_[0]);
  QStringList expected{U("正在扫描章节目录...")};
  expected << ChapterLines(site, 1, 2);
  EXPECT_EQ(expected, LogMessages(*form));
  EXPECT_EQ(site.chapters[0].expected + site.chapters[1].expected, form->novelContent);
  EXPECT_EQ("", form->novel->Text());
  EXPECT_FALSE(FileExists("测试小说.txt"));
  EXPECT_FALSE(form->startBtn->isEnabled());
  EXPECT_TRUE(form->stopBtn->isEnabled());

  QTest::mouseClick(form->stopBtn, Qt::LeftButton);
  EXPECT_TRUE(form->startBtn->isEnabled());
  EXPECT_TRUE(form->stopBtn->isEnabled());
}

TEST_F(DownloadRunTest, EmptyListRegionAndEmptyChapterPage) {
  const NovelSite site = MakeNovelSite(3);
  auto routes = Routes(site);
  routes["/book/2.html"] = {HttpResponse(""), milliseconds(0)};
  ScriptedServer server(routes);
  auto form = MakeForm();
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);

  // Step (2) again with an end marker that is missing: the region is empty,
  // the run finds no link and writes an empty file.
  form->listEnd->setText("nowhere");
  QTest::mouseClick(form->ChapterViews, Qt::LeftButton);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_EQ((QStringList{U("正在扫描章节目录..."), U("采集完成..."), SaveLine()}),
            LogMessages(*form));
  EXPECT_TRUE(FileExists("测试小说.txt"));
  EXPECT_EQ("", NovelFile());

  form->listEnd->setText(U("<div class=\"tishi\">"));
  QTest::mouseClick(form->ChapterViews, Qt::LeftButton);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  const QStringList shown = LogMessages(*form);
  ASSERT_EQ(6, shown.size());
  EXPECT_EQ(U("当前第 2 个章节:"), shown[2]);
  EXPECT_EQ(site.chapters[0].expected + "\n\r" + site.chapters[2].expected, NovelFile());
}

TEST_F(DownloadRunTest, UnwritableNovelNameIsReportedAndTheTextKept) {
  const NovelSite site = MakeNovelSite(2);
  ScriptedServer server(Routes(site));
  auto form = MakeForm();
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  form->novelNameEdit->setText(U("没有/这本"));
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ("Cannot create file \"" + Gbk(folder_) + Gbk("没有/这本.txt") +
                "\". No such file or directory.",
            reports_[0]);
  EXPECT_EQ(site.ExpectedNovel(), form->novelContent);
  EXPECT_EQ(site.ExpectedNovel(), form->novel->Text());
  EXPECT_TRUE(form->startBtn->isEnabled());
  EXPECT_FALSE(form->stopBtn->isEnabled());
  EXPECT_EQ(U("采集完成..."), LogMessages(*form).last());

  // A "/" leads into a sub-folder, which works once it exists.
  ::mkdir(Path("没有").c_str(), 0755);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_EQ(site.ExpectedNovel() + site.ExpectedNovel(), ReadFile("没有/这本.txt"));
}

// Test step (4) enables 开始采集下载 again while the first run waits for
// chapter 2; a second run started then goes through inside the first, which
// then carries on with its own scan and can no longer be stopped.
TEST_F(DownloadRunTest, RunStartedInsideAWaitingRun) {
  const NovelSite site = MakeNovelSite(3);
  auto routes = Routes(site);
  std::atomic<int> chapter_two_requests{0};
  ScriptedServer server([&](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    // Only the first run's fetch of chapter 2 is held.
    if (target == "/book/2.html" && chapter_two_requests++ == 0) {
      return Script().WaitForSignal().Send(routes[target].response);
    }
    return Script::Bytes(routes[target].response);
  });
  auto form = MakeForm();
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  auto nested = WhenReady(
      [&] {
        return ScriptedServer::RequestTarget(server.Requests().back()) == "/book/2.html";
      },
      [&] {
        QTest::mouseClick(form->bodyViews, Qt::LeftButton);
        // A test step inside the run replaces the list region; the running
        // scan keeps the one it took at its start.
        form->listEnd->setText("nowhere");
        QTest::mouseClick(form->ChapterViews, Qt::LeftButton);
        form->listEnd->setText(U("<div class=\"tishi\">"));
        QTest::mouseClick(form->ChapterViews, Qt::LeftButton);
        QTest::mouseClick(form->startBtn, Qt::LeftButton);
        EXPECT_FALSE(form->stopBtn->isEnabled());
        EXPECT_EQ(0, form->stopFlag);
        server.Signal();
      });
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  const auto& c = site.chapters;
  EXPECT_EQ(c[0].expected + site.ExpectedNovel() + c[1].expected + c[2].expected, NovelFile());
  // The nested run emptied the log; the outer one went on writing into it.
  QStringList expected{U("正在扫描章节目录...")};
  expected << ChapterLines(site, 1, 3) << U("采集完成...") << SaveLine()
           << ChapterLines(site, 2, 3) << U("采集完成...") << SaveLine();
  EXPECT_EQ(expected, LogMessages(*form));
  EXPECT_TRUE(reports_.empty());
}

// 停止采集 during a run started inside another is the inner run's: its
// silent chapter is ended once the grace has passed, while the outer run's
// fetch goes on and brings its chapter in; the outer run then sees the stop
// at its next link.
TEST_F(DownloadRunTest, StopInsideANestedRunEndsOnlyThatRunsFetch) {
  const NovelSite site = MakeNovelSite(3);
  auto routes = Routes(site);
  std::atomic<int> chapter_two_requests{0};
  ScriptedServer server([&](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/book/2.html") {
      // The outer run's fetch waits for the test, the inner run's forever.
      if (++chapter_two_requests == 1) {
        return Script().WaitForSignal().Send(routes[target].response);
      }
      return Script().Stall();
    }
    return Script::Bytes(routes[target].response);
  });
  auto form = MakeForm();
  form->SetStopGrace(milliseconds(200));
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  std::unique_ptr<QTimer> stopper;
  auto nested = WhenReady([&] { return chapter_two_requests == 1; },
                          [&] {
                            stopper = WhenReady(
                                [&] { return chapter_two_requests == 2; },
                                [&] { QTest::mouseClick(form->stopBtn, Qt::LeftButton); });
                            QTest::mouseClick(form->bodyViews, Qt::LeftButton);
                            QTest::mouseClick(form->startBtn, Qt::LeftButton);
                            EXPECT_FALSE(form->stopBtn->isEnabled());
                            server.Signal();
                          });
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  QStringList expected{U("正在扫描章节目录...")};
  expected << ChapterLines(site, 1, 1) << U("采集中断,请保存当前采集结果...") << U("采集完成...")
           << SaveLine() << ChapterLines(site, 2, 2) << U("采集中断,请保存当前采集结果...")
           << U("采集完成...") << SaveLine();
  EXPECT_EQ(expected, LogMessages(*form));
  const auto& c = site.chapters;
  EXPECT_EQ(c[0].expected + c[0].expected + c[1].expected, NovelFile());
  EXPECT_TRUE(reports_.empty());
}

// A run started inside a stopped run sets stopFlag back to 0: the outer run
// goes on to its end, and the earlier stop no longer ends its fetch, even
// when the inner run outlasts the grace.
TEST_F(DownloadRunTest, RunStartedAfterAStopTakesTheStopBack) {
  const NovelSite site = MakeNovelSite(3);
  auto routes = Routes(site);
  std::atomic<int> chapter_two_requests{0};
  ScriptedServer server([&](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/book/2.html") {
      if (++chapter_two_requests == 1) {
        return Script().WaitForSignal().Send(routes[target].response);
      }
      return Script().Pause(milliseconds(600)).Send(routes[target].response);
    }
    return Script::Bytes(routes[target].response);
  });
  auto form = MakeForm();
  form->SetStopGrace(milliseconds(200));
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  auto nested = WhenReady([&] { return chapter_two_requests == 1; },
                          [&] {
                            QTest::mouseClick(form->stopBtn, Qt::LeftButton);
                            QTest::mouseClick(form->startBtn, Qt::LeftButton);
                            EXPECT_EQ(0, form->stopFlag);
                            EXPECT_FALSE(form->stopBtn->isEnabled());
                            server.Signal();
                          });
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  QStringList expected{U("正在扫描章节目录...")};
  expected << ChapterLines(site, 1, 3) << U("采集完成...") << SaveLine()
           << ChapterLines(site, 2, 3) << U("采集完成...") << SaveLine();
  EXPECT_EQ(expected, LogMessages(*form));
  const auto& c = site.chapters;
  EXPECT_EQ(c[0].expected + site.ExpectedNovel() + c[1].expected + c[2].expected, NovelFile());
  EXPECT_TRUE(reports_.empty());
}

// A close ends the run's waiting fetch at once, with no grace: the run ends
// as a stop before that chapter and saves what it had, then the window
// closes and the settings are written.
TEST_F(DownloadRunTest, ClosingDuringARunStopsItSavesThenCloses) {
  const NovelSite site = MakeNovelSite(3);
  auto routes = Routes(site);
  ScriptedServer server([&](const std::string& request) {
    const std::string target = ScriptedServer::RequestTarget(request);
    if (target == "/book/2.html") return Script().WaitForSignal().Send(routes[target].response);
    return Script::Bytes(routes[target].response);
  });
  auto form = MakeForm();
  PointAt(*form, server.Url(""), false);
  RunTestSteps(*form);
  form->show();
  bool visible_after_close = false;
  auto closer = WhenReady(
      [&] {
        return ScriptedServer::RequestTarget(server.Requests().back()) == "/book/2.html";
      },
      [&] {
        form->close();
        visible_after_close = form->isVisible();
        server.Signal();
      });
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_TRUE(visible_after_close);
  EXPECT_EQ(site.chapters[0].expected, NovelFile());
  EXPECT_EQ(U("采集中断,请保存当前采集结果..."), LogMessages(*form)[2]);
  EXPECT_EQ(SaveLine(), LogMessages(*form).last());
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(FileExists("setup.ini"));
  form.reset();
  EXPECT_NE(std::string::npos, ReadFile("setup.ini").find(Gbk("小说名称=测试小说\r\n")));
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace pagewick
