// The main window `Form1` of Pagewick小说下载工具 and its event handlers.
#ifndef PAGEWICK_APP_MAIN_H_
#define PAGEWICK_APP_MAIN_H_

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/status_log.h"
#include "base/program_folder.h"
#include "fetch/page_fetcher.h"
#include "settings/ini_file.h"
#include "settings/site_rules.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pagewick {

// The never-visible holder of the collected novel text. A real text widget
// would take seconds to lay out tens of megabytes that nobody sees; this one
// keeps the bytes exactly, zero bytes included.
class HiddenTextView : public QWidget {
 public:
  explicit HiddenTextView(QWidget* parent);
  void Clear() { text_.clear(); }
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// How long 停止采集 lets the fetch of the run it stops go on, counted from
// the click: a chapter whose server answers within it is still collected; a
// fetch still waiting then is ended, so a server that never answers cannot
// hold the stop.
inline constexpr std::chrono::seconds kStopGrace{10};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window and every control, then runs FormCreate. Failures of
  // FormCreate are reported; the window is usable all the same.
  // `home` says where setup.ini and the novel files are.
  explicit TForm1(QWidget* parent = nullptr, ProgramHome home = FindProgramHome());
  // The portable home: setup.ini and the novel files in `programFolder`
  // (ending in "/").
  TForm1(QWidget* parent, const std::string& programFolder)
      : TForm1(parent, HomeIn(programFolder)) {}
  // Saves collected text that is not in a file yet (see savebtnClick), then
  // runs FormDestroy (which writes the settings) before the controls go.
  ~TForm1() override;

  // Where failure reports go; the default shows the modal message box.
  // Tests install their own to capture the texts.
  void SetFailureSink(std::function<void(const std::string&)> sink);
  // Replaces kStopGrace for the stops that follow; tests shorten it.
  void SetStopGrace(std::chrono::milliseconds grace);

  // Controls, named as in the window definition.
  QGroupBox* Box1;
  QLabel* novelName;
  QLabel* novelCode;
  QLabel* novelIndex;
  QLabel* novelChapter;
  QLabel* novelListStart;
  QLabel* novelListEnd;
  QLabel* ChapterStartEdit;
  QLabel* ChapterEndEdit;
  QLabel* novelTitleStart;
  QLabel* novelTitleEnd;
  QLabel* novelBodyStart;
  QLabel* novelBodyEnd;
  QLabel* tips;
  QLabel* paralabel;
  QLabel* notice;
  QLabel* thank;
  QLineEdit* novelNameEdit;
  QComboBox* novelCodeBox;
  QLineEdit* novelIndex1;
  QLineEdit* novelList;
  QPushButton* listViews;
  QPushButton* ChapterViews;
  QPushButton* startBtn;
  QPushButton* bodyViews;
  QLineEdit* listStart;
  QLineEdit* listEnd;
  QLineEdit* ChapterStart;
  QLineEdit* ChapterEnd;
  QLineEdit* titleStart;
  QLineEdit* titleEnd;
  QLineEdit* bodyStart;
  QLineEdit* bodyEnd;
  QPushButton* stopBtn;
  QPushButton* savebtn;
  QLineEdit* paraedit;
  QPushButton* ChapterView;
  QGroupBox* Box2;
  LogView* novelText;
  HiddenTextView* novel;

  // State shared by the handlers.
  uint8_t utf8Mode = 0;
  uint8_t stopFlag = 0;
  std::string listPageSource;
  std::string listBlock;
  std::string chapterPageSource;
  std::string novelContent;
  std::unique_ptr<IniFile> iniFile;

  // Event handlers. Each is connected through RunHandler, so a failure ends
  // only the handler it left.
  void listViewsClick(QObject* Sender);
  void novelCodeBoxChange(QObject* Sender);
  void ChapterViewsClick(QObject* Sender);
  void bodyViewsClick(QObject* Sender);
  void FormCreate(QObject* Sender);
  void startBtnClick(QObject* Sender);
  void stopBtnClick(QObject* Sender);
  void savebtnClick(QObject* Sender);
  void FormDestroy(QObject* Sender);
  void ChapterViewClick(QObject* Sender);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  // Runs one handler; a failure that leaves it goes to the failure report,
  // except a fetch that a close broke off, which ends the handler silently.
  // A close asked for while handlers run breaks off their waiting fetches
  // and takes effect when the outermost one has finished.
  void RunHandler(const std::function<void()>& handler);
  void ReportFailure(std::string_view message);
  // Processes every pending window event; installed into the fetcher.
  static void PumpEvents();

  // The rules as the boxes and the encoding selector show them now.
  SiteRules RulesInBoxes() const;
  // Puts `rules` into the boxes and the encoding selector.
  void ShowRules(const SiteRules& rules);
  std::string Text(const QLineEdit* edit) const;
  void SetText(QLineEdit* edit, std::string_view gbk);

  const ProgramHome home_;
  std::unique_ptr<StatusLog> log_;
  PageFetcher fetcher_;
  std::function<void(const std::string&)> failure_sink_;
  int handler_depth_ = 0;
  bool close_requested_ = false;
  // The fetch deadline of every download run now on the stack, the
  // innermost last: 停止采集 sets the innermost one's.
  std::vector<FetchDeadline*> run_deadlines_;
  std::chrono::milliseconds stop_grace_ = kStopGrace;
  // How much of novelContent the last successful save wrote. The text only
  // grows, so anything beyond this is not in a file yet.
  std::size_t saved_length_ = 0;
};

}  // namespace pagewick

using pagewick::TForm1;

#endif  // PAGEWICK_APP_MAIN_H_
