#include "app/main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/failure_report.h"
#include "app/widget_text.h"
#include "base/failure.h"
#include "download/chapter_link_scanner.h"
#include "download/chapter_text_cleaner.h"
#include "download/novel_file.h"
#include "rules/markers.h"

namespace pagewick {

namespace {

// The line break of the collected and shown text: LF, then CR.
constexpr char kLineBreak[] = "\x0A\x0D";

constexpr char kSettingsSection[] = "配置文件";
constexpr char kEncodingKey[] = "网站编码";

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
  RunHandler([this] { FormDestroy(this); });
}

void TForm1::SetFailureSink(std::function<void(const std::string&)> sink) {
  failure_sink_ = std::move(sink);
}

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
  } catch (const Failure& failure) {
    ReportFailure(failure.message());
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
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A handler below us on the stack is waiting for the network; the window
  // stays until it is done, then the close is carried out.
  if (handler_depth_ > 0) {
    close_requested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

std::string TForm1::Text(const QLineEdit* edit) const { return EditBytes(edit); }

void TForm1::SetText(QLineEdit* edit, std::string_view gbk) { SetEditBytes(edit, gbk); }

// --- Settings -------------------------------------------------------------

// The edit boxes stored in setup.ini, in the order of the file, each with
// its key. Key 2, the site encoding, sits between the first and the second
// and is handled on its own.
std::vector<std::pair<const char*, QLineEdit*>> TForm1::SettingsBoxes() const {
  return {{"小说名称", novelNameEdit}, {"章节补全地址", novelIndex1},
          {"章节列表", novelList},     {"列表开始", listStart},
          {"列表结束", listEnd},       {"章节开始", ChapterStart},
          {"章节结束", ChapterEnd},    {"标题开始", titleStart},
          {"标题结束", titleEnd},      {"正文开始", bodyStart},
          {"正文结束", bodyEnd},       {"换行标记", paraedit}};
}

void TForm1::FormCreate(QObject*) {
  utf8Mode = 1;
  stopFlag = 0;
  iniFile = std::make_unique<IniFile>(
      home_.shippedSettings.empty() ? home_.settingsFile : home_.shippedSettings);
  const std::string section = Gbk(kSettingsSection);
  const auto boxes = SettingsBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    // A box's default text is the default of its key.
    auto [key, box] = boxes[i];
    SetText(box, iniFile->ReadString(section, Gbk(key), Text(box)));
    if (i == 0) {
      if (iniFile->ReadString(section, Gbk(kEncodingKey), "") == "gb2312") {
        novelCodeBox->setCurrentIndex(1);
        utf8Mode = 0;
      } else {
        novelCodeBox->setCurrentIndex(0);
        utf8Mode = 1;
      }
    }
  }
}

void TForm1::FormDestroy(QObject*) {
  iniFile = std::make_unique<IniFile>(home_.settingsFile);
  const std::string section = Gbk(kSettingsSection);
  const auto boxes = SettingsBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    auto [key, box] = boxes[i];
    iniFile->WriteString(section, Gbk(key), Text(box));
    if (i == 0) {
      iniFile->WriteString(section, Gbk(kEncodingKey),
                           novelCodeBox->currentIndex() == 0 ? "utf-8" : "gb2312");
    }
  }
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
  listPageSource = std::move(page);
  log_->AddLine(listPageSource);
}

void TForm1::ChapterViewsClick(QObject*) {
  log_->Clear();
  if (listPageSource.empty()) {
    log_->Log(Gbk("请先显示章节列表的源码"));
    return;
  }
  listBlock = TextBetween(listPageSource, Text(listStart), Text(listEnd));
  log_->AddLine(listBlock);
}

void TForm1::ChapterViewClick(QObject*) {
  log_->Clear();
  if (listBlock.empty()) {
    log_->Log(Gbk("请先显示列表范围"));
    return;
  }
  log_->Log(Gbk("正在测试章节规则，请稍候..."));
  const std::string link = TextBetween(listBlock, Text(ChapterStart), Text(ChapterEnd));
  const std::string address = Text(novelIndex1) + link;
  log_->AddLine(address);
  std::string page = fetcher_.FetchSiteText(address, utf8Mode);
  chapterPageSource = std::move(page);
  log_->AddLine(chapterPageSource);
}

void TForm1::bodyViewsClick(QObject*) {
  log_->Clear();
  if (chapterPageSource.empty()) {
    log_->Log(Gbk("请先显示章节源码"));
    return;
  }
  log_->Log(Gbk("正在测试正文规则，请稍候..."));
  const std::string title = TextBetween(chapterPageSource, Text(titleStart), Text(titleEnd));
  std::string body = TextBetween(chapterPageSource, Text(bodyStart), Text(bodyEnd));
  body = ReplaceEvery(body, Text(paraedit), kLineBreak);
  log_->Log(Gbk("这是测试的标题：") + kLineBreak + title);
  log_->Log(Gbk("这是测试的正文：") + kLineBreak + body);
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
  log_->Log(Gbk("正在扫描章节目录..."));
  ChapterLinkScanner scanner(listBlock, Text(ChapterStart), Text(ChapterEnd));
  const std::string chapter_prefix = Gbk("当前第 ");
  const std::string chapter_infix = Gbk(" 个章节:");
  std::string match;
  for (int n = 1; scanner.NextMatch(&match); ++n) {
    if (stopFlag == 1) {
      log_->Log(Gbk("采集中断,请保存当前采集结果..."));
      break;
    }
    // Every box is read afresh for each chapter: a rule fixed during a run
    // applies from the next chapter on.
    const std::string address =
        ChapterUrlFor(Text(novelIndex1), match, Text(ChapterStart), Text(ChapterEnd));
    const std::string page = fetcher_.FetchSiteText(address, utf8Mode);
    const std::string title = TextBetween(page, Text(titleStart), Text(titleEnd));
    log_->Log(chapter_prefix + std::to_string(n) + chapter_infix + title);
    const std::string body = CleanChapterText(
        TextBetween(page, Text(bodyStart), Text(bodyEnd)), Text(paraedit));
    novelContent.append(title).append(kLineBreak).append(body);
  }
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
}

void TForm1::savebtnClick(QObject*) {
  const NovelFilePath path = NovelFilePathFor(home_.novelFolder, Text(novelNameEdit));
  WriteNovelFile(path, novel->Text());
  log_->Log(Gbk("保存成功,路径为:") + path.shown);
}

}  // namespace pagewick
