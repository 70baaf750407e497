#include "app/main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/failure_report.h"
#include "app/widget_text.h"
#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "book/novel_file.h"
#include "download/download_run.h"
#include "fetch/fetch_interrupted.h"
#include "fetch/pump.h"
#include "rules/markers.h"
#include "rules/rule_steps.h"

namespace pagewick {

namespace {

// Turns the events of a download run into the lines of the log view.
class RunLog : public DownloadListener {
 public:
  explicit RunLog(StatusLog& log) : log_(log) {}
  void ScanStarted() override { log_.Log(Gbk("正在扫描章节目录...")); }
  void Chapter(int number, const std::string& title) override {
    // One line per chapter: the fixed parts are converted once.
    static const std::string before = Gbk("当前第 ");
    static const std::string after = Gbk(" 个章节:");
    log_.Log(before + std::to_string(number) + after + title);
  }
  void Interrupted() override { log_.Log(Gbk("采集中断,请保存当前采集结果...")); }
  // The window ends the run itself: the text into `novel`, then the save.
  void Finished() override {}

 private:
  StatusLog& log_;
};

}  // namespace

TForm1::TForm1(QWidget* parent, ProgramHome home)
    : QWidget(parent),
      home_(std::move(home)),
      fetcher_(&TForm1::PumpEvents),
      failure_sink_([](const std::string& text) { ShowFailureBox(text); }) {
  CreateControls();
  log_ = std::make_unique<StatusLog>(novelText);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  ConnectHandlers();
  RunHandler([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  hide();
  // A run broken off by a failure, or a save that failed, leaves collected
  // text that only this process holds; it is written before the window goes.
  if (novelContent.size() != saved_length_) {
    RunHandler([this] {
      novel->Clear();
      novel->SetText(novelContent);
      savebtnClick(savebtn);
    });
  }
  RunHandler([this] { FormDestroy(this); });
}

void TForm1::SetFailureSink(std::function<void(const std::string&)> sink) {
  failure_sink_ = std::move(sink);
}

void TForm1::SetStopGrace(std::chrono::milliseconds grace) { stop_grace_ = grace; }

void TForm1::ConnectHandlers() {
  connect(listViews, &QPushButton::clicked, this,
          [this] { RunHandler([this] { listViewsClick(listViews); }); });
  connect(novelCodeBox, &QComboBox::activated, this,
          [this] { RunHandler([this] { novelCodeBoxChange(novelCodeBox); }); });
  connect(ChapterViews, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ChapterViewsClick(ChapterViews); }); });
  connect(bodyViews, &QPushButton::clicked, this,
          [this] { RunHandler([this] { bodyViewsClick(bodyViews); }); });
  connect(startBtn, &QPushButton::clicked, this,
          [this] { RunHandler([this] { startBtnClick(startBtn); }); });
  connect(stopBtn, &QPushButton::clicked, this,
          [this] { RunHandler([this] { stopBtnClick(stopBtn); }); });
  connect(savebtn, &QPushButton::clicked, this,
          [this] { RunHandler([this] { savebtnClick(savebtn); }); });
  connect(ChapterView, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ChapterViewClick(ChapterView); }); });
}

void TForm1::RunHandler(const std::function<void()>& handler) {
  ++handler_depth_;
  try {
    handler();
  } catch (const FetchInterrupted&) {
    // Broken off because the window closes: nothing to report.
  } catch (const Failure& failure) {
    ReportFailure(LosslessGbkToGbk(failure.message()));
  } catch (const std::exception& error) {
    ReportFailure(Gbk(error.what()));
  }
  if (--handler_depth_ == 0 && close_requested_) {
    close_requested_ = false;
    close();
  }
}

void TForm1::ReportFailure(std::string_view message) {
  failure_sink_(FailureReportText(message));
}

void TForm1::PumpEvents() {
  // A download pumps after every read of every chapter; events come far
  // less often than that.
  static QElapsedTimer last_run;
  if (last_run.isValid() && last_run.elapsed() < kPumpPace.count()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  last_run.start();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A handler below us on the stack is waiting for the network; the window
  // stays until it is done, then the close is carried out.
  if (handler_depth_ > 0) {
    close_requested_ = true;
    // A fetch may wait for a server that never answers; the close must not
    // depend on it. A run ends as if stopped and still saves its text.
    fetcher_.Interrupt();
    event->ignore();
    return;
  }
  event->accept();
}

std::string TForm1::Text(const QLineEdit* edit) const { return EditBytes(edit); }

void TForm1::SetText(QLineEdit* edit, std::string_view gbk) { SetEditBytes(edit, gbk); }

// --- Settings -------------------------------------------------------------

SiteRules TForm1::RulesInBoxes() const {
  SiteRules rules;
  rules.novelName = Text(novelNameEdit);
  rules.utf8 = novelCodeBox->currentIndex() == 0;
  rules.chapterPrefix = Text(novelIndex1);
  rules.listAddress = Text(novelList);
  rules.listStart = Text(listStart);
  rules.listEnd = Text(listEnd);
  rules.chapterStart = Text(ChapterStart);
  rules.chapterEnd = Text(ChapterEnd);
  rules.titleStart = Text(titleStart);
  rules.titleEnd = Text(titleEnd);
  rules.bodyStart = Text(bodyStart);
  rules.bodyEnd = Text(bodyEnd);
  rules.lineBreak = Text(paraedit);
  return rules;
}

void TForm1::ShowRules(const SiteRules& rules) {
  SetText(novelNameEdit, rules.novelName);
  // Selecting from code does not run novelCodeBoxChange; FormCreate sets
  // utf8Mode itself.
  novelCodeBox->setCurrentIndex(rules.utf8 ? 0 : 1);
  SetText(novelIndex1, rules.chapterPrefix);
  SetText(novelList, rules.listAddress);
  SetText(listStart, rules.listStart);
  SetText(listEnd, rules.listEnd);
  SetText(ChapterStart, rules.chapterStart);
  SetText(ChapterEnd, rules.chapterEnd);
  SetText(titleStart, rules.titleStart);
  SetText(titleEnd, rules.titleEnd);
  SetText(bodyStart, rules.bodyStart);
  SetText(bodyEnd, rules.bodyEnd);
  SetText(paraedit, rules.lineBreak);
}

void TForm1::FormCreate(QObject*) {
  utf8Mode = 1;
  stopFlag = 0;
  iniFile = std::make_unique<IniFile>(
      home_.shippedSettings.empty() ? home_.settingsFile : home_.shippedSettings);
  const SiteRules rules = ReadSiteRules(*iniFile);
  ShowRules(rules);
  utf8Mode = rules.utf8 ? 1 : 0;
}

void TForm1::FormDestroy(QObject*) {
  iniFile = std::make_unique<IniFile>(home_.settingsFile);
  WriteSiteRules(*iniFile, RulesInBoxes());
}

// --- Site encoding --------------------------------------------------------

void TForm1::novelCodeBoxChange(QObject*) {
  utf8Mode = novelCodeBox->currentIndex() == 1 ? 0 : 1;
}

// --- Test steps -----------------------------------------------------------

void TForm1::listViewsClick(QObject*) {
  log_->Clear();
  if (novelList->text().isEmpty()) {
    log_->Clear();
    log_->Log(Gbk("请输入章节列表源码"));
    return;
  }
  log_->Log(Gbk("正在显示源码，如果显示乱码或者不显示，请切换网站编码..."));
  std::string page = fetcher_.FetchSiteText(Text(novelList), utf8Mode);
  log_->AddStoredLine(&listPageSource, std::move(page));
}

void TForm1::ChapterViewsClick(QObject*) {
  log_->Clear();
  if (listPageSource.empty()) {
    log_->Log(Gbk("请先显示章节列表的源码"));
    return;
  }
  log_->AddStoredLine(&listBlock, ListRegion(listPageSource, RulesInBoxes()));
}

void TForm1::ChapterViewClick(QObject*) {
  log_->Clear();
  if (listBlock.empty()) {
    log_->Log(Gbk("请先显示列表范围"));
    return;
  }
  log_->Log(Gbk("正在测试章节规则，请稍候..."));
  const std::string address = FirstChapterAddress(listBlock, RulesInBoxes());
  log_->AddLine(address);
  std::string page = fetcher_.FetchSiteText(address, utf8Mode);
  log_->AddStoredLine(&chapterPageSource, std::move(page));
}

void TForm1::bodyViewsClick(QObject*) {
  log_->Clear();
  if (chapterPageSource.empty()) {
    log_->Log(Gbk("请先显示章节源码"));
    return;
  }
  log_->Log(Gbk("正在测试正文规则，请稍候..."));
  ChapterPreview preview = PreviewChapter(chapterPageSource, RulesInBoxes());
  log_->Log(Gbk("这是测试的标题：") + kNovelLineBreak + preview.title);
  // The body may be as large as the page: it becomes the line itself.
  preview.body.insert(0, LogStamp() + Gbk("这是测试的正文：") + kNovelLineBreak);
  log_->AddOwnedLine(std::move(preview.body));
  startBtn->setEnabled(true);
}

// --- Download run ---------------------------------------------------------

void TForm1::startBtnClick(QObject*) {
  log_->Clear();
  if (chapterPageSource.empty()) {
    log_->Log(Gbk("请先测试规则是否正确..."));
    return;
  }
  startBtn->setEnabled(false);
  stopFlag = 0;
  stopBtn->setEnabled(true);
  // With stopFlag back at 0 the runs around this one go on to their end, so
  // a stop given to them no longer ends their fetches either.
  for (FetchDeadline* outer : run_deadlines_) outer->Clear();
  FetchDeadline deadline;
  RunLog events(*log_);
  DownloadCallbacks callbacks;
  // Every box is read afresh for each chapter: a rule fixed during a run
  // applies from the next chapter on.
  callbacks.rules = [this] { return RulesInBoxes(); };
  // The next chapter's request goes out while this one is cut and logged;
  // it is the request the run sends next in any case.
  PreparedFetch ahead;
  callbacks.prepare = [this, &ahead](const std::string& address) {
    ahead = fetcher_.Prepare(address);
  };
  callbacks.fetch = [this, &deadline, &ahead](const std::string& address) {
    return fetcher_.FetchSiteText(address, utf8Mode, &deadline, &ahead);
  };
  callbacks.stopRequested = [this] { return stopFlag == 1; };
  callbacks.pump = &TForm1::PumpEvents;
  // Runs nest strictly: one started inside this one has left the stack
  // before this one goes on, on every path.
  run_deadlines_.push_back(&deadline);
  struct OnStack {
    std::vector<FetchDeadline*>& runs;
    ~OnStack() { runs.pop_back(); }
  } on_stack{run_deadlines_};
  RunDownload(listBlock, callbacks, events, &novelContent);
  ahead = PreparedFetch();
  novel->Clear();
  novel->SetText(novelContent);
  log_->Log(Gbk("采集完成..."));
  startBtn->setEnabled(true);
  stopBtn->setEnabled(false);
  savebtn->click();
}

void TForm1::stopBtnClick(QObject*) {
  stopFlag = 1;
  startBtn->setEnabled(true);
  // The stop is the innermost run's. The chapter its fetch waits for still
  // comes in if the server answers within the grace; a fetch still waiting
  // then is ended and the run saves what it has. A test step waiting inside
  // the run, and the runs around it, keep their fetches.
  if (!run_deadlines_.empty()) {
    run_deadlines_.back()->EndBy(FetchDeadline::Clock::now() + stop_grace_);
  }
}

void TForm1::savebtnClick(QObject*) {
  const NovelFilePath path = NovelFilePathFor(home_.novelFolder, Text(novelNameEdit));
  WriteNovelFile(path, novel->Text());
  saved_length_ = novel->Text().size();
  log_->Log(Gbk("保存成功,路径为:") + path.shown);
}

}  // namespace pagewick
