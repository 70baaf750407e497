// Faults from the network and the disk in the middle of real work: each
// gives its message, and nothing collected is lost.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "app/widget_text.h"
#include "form_fixture.h"
#include "support/novel_site.h"
#include "support/file_size_limit.h"
#include "support/scripted_server.h"
#include "window_driver.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

class FaultTest : public FormFixture {
 protected:
  // A server for `site` that plays `fault` for chapter 2.
  static std::unique_ptr<ScriptedServer> ServeWithFault(const NovelSite& site, Script fault) {
    std::map<std::string, std::string> pages{{"/book/index.html", HttpResponse(site.list_page)}};
    for (const auto& chapter : site.chapters) pages[chapter.path] = HttpResponse(chapter.page);
    return std::make_unique<ScriptedServer>([pages, fault](const std::string& request) {
      const std::string target = ScriptedServer::RequestTarget(request);
      if (target == "/book/2.html") return fault;
      auto page = pages.find(target);
      return Script::Bytes(page == pages.end() ? HttpResponse("", "404 Not Found") : page->second);
    });
  }
  std::unique_ptr<TForm1> ReadyForm(const ScriptedServer& server) {
    auto form = MakeForm();
    form->novelIndex1->setText(QString::fromStdString(server.Url("")));
    form->novelList->setText(QString::fromStdString(server.Url("/book/index.html")));
    form->novelCodeBox->setCurrentIndex(1);
    emit form->novelCodeBox->activated(1);
    form->novelNameEdit->setText("novel");
    for (QPushButton* step : {form->listViews, form->ChapterViews, form->ChapterView, form->bodyViews}) {
      QTest::mouseClick(step, Qt::LeftButton);
    }
    return form;
  }
};

TEST_F(FaultTest, BrokenChapterResponsesEndTheRunWithTheirMessage) {
  const NovelSite site = MakeNovelSite(3);
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  std::string many_headers = ok;
  // 800 KB: many lines, yet within the 1 MB that a header block may take.
  for (int i = 0; i < 100000; ++i) many_headers += "X-H: v\r\n";
  many_headers += "Content-Length: " + std::to_string(site.chapters[1].page.size()) + "\r\n\r\n" +
                  site.chapters[1].page;
  struct {
    const char* name;
    Script script;
    std::string report;  // empty: the chapter arrives whole
  } cases[] = {
      {"reset mid-body",
       Script().Send(ok + "Content-Length: 5000\r\n\r\n<h2>x").Pause(milliseconds(30)).Reset(),
       "Socket Error # 10054\r\nConnection reset by peer."},
      {"close mid-headers", Script::Bytes(ok + "Content-Type: text/html\r\nX-A: 1"),
       "Undefined situation."},
      {"close in the status line", Script::Bytes("HTTP/1.1 20"), "Connection Closed Gracefully."},
      {"1 MB header line", Script::Bytes(ok + "X-Big: " + std::string(1 << 20, 'a') + "\r\n\r\n"),
       "Max line length exceeded."},
      {"garbage status line", Script::Bytes("garbage\r\n\r\n"), "garbage."},
      {"50,000 header lines", Script::Bytes(many_headers), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    auto server = ServeWithFault(site, c.script);
    auto form = ReadyForm(*server);
    QTest::mouseClick(form->startBtn, Qt::LeftButton);
    if (c.report.empty()) {
      EXPECT_TRUE(reports_.empty());
      EXPECT_EQ(site.ExpectedNovel(), form->novelContent);
      continue;
    }
    ASSERT_EQ(1u, reports_.size());
    EXPECT_EQ(c.report, reports_[0]);
    EXPECT_EQ(site.chapters[0].expected, form->novelContent);
  }
}

TEST_F(FaultTest, CollectedTextSurvivesAFailureForTheNextRun) {
  const NovelSite site = MakeNovelSite(3);
  auto server = ServeWithFault(site, Script::Bytes("HTTP/1.1 500 Oops\r\n\r\n"));
  auto form = ReadyForm(*server);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  ASSERT_EQ((std::vector<std::string>{"HTTP/1.1 500 Oops."}), reports_);

  auto good = ServeWithFault(site, Script::Bytes(HttpResponse(site.chapters[1].page)));
  form->novelIndex1->setText(QString::fromStdString(good->Url("")));
  QTest::mouseClick(form->stopBtn, Qt::LeftButton);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_EQ(site.chapters[0].expected + site.ExpectedNovel(), ReadFile("novel.txt"));
}

// A body that keeps coming and never ends keeps the fetch waiting; the
// window still answers, and once the grace after 停止采集 has passed the
// wait is ended: the run ends as a stop before the endless chapter and
// saves what it had.
TEST_F(FaultTest, EndlessBodyIsEndedWhenTheStopGraceHasPassed) {
  const NovelSite site = MakeNovelSite(3);
  Script endless = Script().Send("HTTP/1.1 200 OK\r\n\r\n<h2>endless</h2>");
  for (int i = 0; i < 500; ++i) endless.Pause(milliseconds(20)).Send("z");
  auto server = ServeWithFault(site, endless);
  auto form = ReadyForm(*server);
  const milliseconds grace(500);
  form->SetStopGrace(grace);
  QElapsedTimer since_stop;
  // The list page, chapter 1 twice (test step and run), then chapter 2.
  auto stopper = WhenReady([&] { return server->Requests().size() >= 4; },
                           [&] {
                             QTest::mouseClick(form->stopBtn, Qt::LeftButton);
                             since_stop.start();
                           });
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_GE(since_stop.elapsed(), grace.count());
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ((QStringList{QString::fromUtf8("正在扫描章节目录..."),
                         QString::fromUtf8("当前第 1 个章节:") + ToWidgetText(site.chapters[0].title),
                         QString::fromUtf8("采集中断,请保存当前采集结果..."),
                         QString::fromUtf8("采集完成..."),
                         QString::fromUtf8("保存成功,路径为:") + QString::fromStdString(folder_) +
                             "novel.txt"}),
            LogMessages(*form));
  EXPECT_EQ(site.chapters[0].expected, ReadFile("novel.txt"));
  EXPECT_EQ(4u, server->Requests().size());
}

// A server that accepts and never answers holds neither a stop nor a close.
// A stop lets the fetch wait out the whole grace, the window answering all
// the while, then ends it: the run saves its chapters within 15 s of the
// click. A close, also one that follows a stop, ends the wait at once and
// the window closes.
TEST_F(FaultTest, SilentServerHoldsNeitherStopNorClose) {
  const NovelSite site = MakeNovelSite(3);
  struct {
    const char* name;
    bool stop;
    bool close;
  } cases[] = {
      {"stop", true, false},
      {"close", false, true},
      {"stop, then close", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    auto server = ServeWithFault(site, Script().Stall());
    auto form = ReadyForm(*server);
    form->show();
    QElapsedTimer since_click;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    auto actor = WhenReady([&] { return server->Requests().size() >= 4; },
                           [&] {
                             since_click.start();
                             ticker.start(100);
                             if (c.stop) QTest::mouseClick(form->stopBtn, Qt::LeftButton);
                             if (c.close) form->close();
                           });
    QTest::mouseClick(form->startBtn, Qt::LeftButton);
    const qint64 took = since_click.elapsed();
    if (c.close) {
      EXPECT_LT(took, milliseconds(kStopGrace).count() / 2);
    } else {
      EXPECT_GE(took, milliseconds(kStopGrace).count());
      EXPECT_LT(took, 15000);
      EXPECT_GE(ticks, 20);
    }
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(site.chapters[0].expected, ReadFile("novel.txt"));
    EXPECT_EQ(QString::fromUtf8("采集中断,请保存当前采集结果..."), LogMessages(*form)[2]);
    EXPECT_EQ(!c.close, form->isVisible());
    EXPECT_EQ(4u, server->Requests().size());
  }
}

// A close while a test step waits for a silent server ends that wait: the
// window closes without a report.
TEST_F(FaultTest, CloseDuringAWaitingStepEndsIt) {
  ScriptedServer server(Script().Stall());
  auto form = MakeForm();
  form->novelList->setText(QString::fromStdString(server.Url("/book/index.html")));
  form->show();
  auto closer = WhenReady([&] { return server.connection_count() >= 1; },
                          [&] { form->close(); });
  QTest::mouseClick(form->listViews, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ("", form->listPageSource);
}

// Chapters collected by a run that a failure broke off are written when the
// window closes, so nothing collected is lost at exit.
TEST_F(FaultTest, CollectedTextNotYetInAFileIsWrittenAtExit) {
  const NovelSite site = MakeNovelSite(3);
  auto server = ServeWithFault(site, Script::Bytes(HttpResponse("gone", "404 Not Found")));
  auto form = ReadyForm(*server);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_EQ((std::vector<std::string>{"HTTP/1.1 404 Not Found."}), reports_);
  EXPECT_FALSE(FileExists("novel.txt"));
  form.reset();
  EXPECT_EQ(site.chapters[0].expected, ReadFile("novel.txt"));
  EXPECT_EQ((std::vector<std::string>{"HTTP/1.1 404 Not Found."}), reports_);
}

TEST_F(FaultTest, FullDiskWhileWritingTheNovelKeepsTheText) {
  const NovelSite site = MakeNovelSite(3);
  auto server = ServeWithFault(site, Script::Bytes(HttpResponse(site.chapters[1].page)));
  auto form = ReadyForm(*server);
  {
    FileSizeLimit full_disk(100);
    QTest::mouseClick(form->startBtn, Qt::LeftButton);
  }
  EXPECT_EQ((std::vector<std::string>{"Stream write error."}), reports_);
  EXPECT_EQ(site.ExpectedNovel(), form->novelContent);

  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  EXPECT_EQ(site.ExpectedNovel() + site.ExpectedNovel(), ReadFile("novel.txt"));
}

TEST_F(FaultTest, ReadOnlyProgramFolder) {
  const NovelSite site = MakeNovelSite(2);
  auto server = ServeWithFault(site, Script::Bytes(HttpResponse(site.chapters[1].page)));
  auto form = ReadyForm(*server);
  chmod(folder_.c_str(), 0555);
  QTest::mouseClick(form->startBtn, Qt::LeftButton);
  form.reset();
  // The collected text is not in a file yet, so the close tries once more.
  ASSERT_EQ(3u, reports_.size());
  EXPECT_EQ("Cannot create file \"" + folder_ + "novel.txt\". Permission denied.", reports_[0]);
  EXPECT_EQ(reports_[0], reports_[1]);
  EXPECT_EQ("Unable to write to " + folder_ + "setup.ini.", reports_[2]);
}

TEST_F(FaultTest, SettingsFileThatIsAFolder) {
  mkdir(Path("setup.ini").c_str(), 0755);
  auto form = MakeForm();
  EXPECT_EQ(QString::fromUtf8("<br />"), form->paraedit->text());
  form.reset();
  EXPECT_EQ((std::vector<std::string>{"Unable to write to " + folder_ + "setup.ini."}), reports_);
}

}  // namespace
}  // namespace pagewick
