/*
 * Collects the details of a new novel, tries its rules on real pages and adds it to the library.
 * Request turns the form into an AddRequest, Run gives that to job_, and Finished shows the answer
 * or closes the dialog with the result in added_. Detect can come first: it works out rules from
 * the list address, writes them to a file, puts that file into the form and starts a check,
 * handing on the pages it read through pages_. The functions the job runs work on copies and leave
 * the widgets to the callbacks that follow them.
 */
#include "shelf/add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "download/fetch_session.h"
#include "download/rule_suggestion.h"
#include "library/library.h"
#include "library/site_key.h"
#include "settings/pacing_rules.h"
#include "settings/serial_rules.h"
#include "shelf/check_view.h"
#include "shelf/outcome_text.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// Indexed by the row of format_, so the order must match the order in which the constructor adds
// its items: row 0 is kTxt, row 1 kTxtUtf8 and row 2 kEpub.
constexpr BookFormat kFormats[] = {BookFormat::kTxt, BookFormat::kTxtUtf8, BookFormat::kEpub};

// A line edit with its chooser button beside it.
QWidget* WithButton(QWidget* parent, QLineEdit* edit, QPushButton* button) {
  // The wrapper lets a form row hold two widgets. Adding them to its layout makes it their parent,
  // and the zero margins keep the edit in line with the rows that have no button.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit, 1);
  layout->addWidget(button);
  return row;
}

}  // namespace

// Builds the form first and connects the signals last, so filling the combo boxes does not count
// as an edit.
AddDialog::AddDialog(const ShelfOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(QStringLiteral("添加小说"));
  setObjectName(QStringLiteral("AddDialog"));
  auto* form = new QFormLayout;
  // The path is a suggestion and may name a file that does not exist yet; Run checks it before
  // use.
  rulesFile_ = new QLineEdit(FromPath(WindowRulesFile()), this);
  auto* chooseRules = new QPushButton(QStringLiteral("选择(&B)…"), this);
  auto* rulesLabel = new QLabel(QStringLiteral("规则文件(&R)："), this);
  // The "&" in a label works as a shortcut only with a buddy. The field of this row is the
  // wrapper, so the buddy is set to the edit inside it.
  rulesLabel->setBuddy(rulesFile_);
  form->addRow(rulesLabel, WithButton(this, rulesFile_, chooseRules));
  listAddress_ = new QLineEdit(this);
  listAddress_->setPlaceholderText(QStringLiteral("空着则用规则文件里的章节列表"));
  auto* listLabel = new QLabel(QStringLiteral("目录地址(&L)："), this);
  listLabel->setBuddy(listAddress_);
  form->addRow(listLabel, listAddress_);
  name_ = new QLineEdit(this);
  name_->setPlaceholderText(QStringLiteral("空着则用规则文件里的小说名称"));
  auto* nameLabel = new QLabel(QStringLiteral("小说名称(&N)："), this);
  nameLabel->setBuddy(name_);
  form->addRow(nameLabel, name_);

  format_ = new QComboBox(this);
  format_->addItem(QStringLiteral("文本，GBK（与窗口的相同）"));
  format_->addItem(QStringLiteral("文本，UTF-8"));
  format_->addItem(QStringLiteral("EPUB 电子书"));
  auto* formatLabel = new QLabel(QStringLiteral("书籍格式(&F)："), this);
  formatLabel->setBuddy(format_);
  form->addRow(formatLabel, format_);
  layout_ = new QComboBox(this);
  // Request tells the two layouts apart by row number, so the book layout must stay in row 1.
  layout_->addItem(QStringLiteral("与窗口的相同"));
  layout_->addItem(QStringLiteral("书籍排版（段首缩进，章节之间空行）"));
  auto* layoutLabel = new QLabel(QStringLiteral("排版(&Y)："), this);
  layoutLabel->setBuddy(layout_);
  form->addRow(layoutLabel, layout_);
  convert_ = new QComboBox(this);
  // The conversion travels as the item's data, not as its row. This first item carries an empty
  // string, which reaches the request as an empty convert.
  convert_->addItem(QStringLiteral("不转换"), QString());
  for (const std::string& conversion : ScriptConversions()) {
    convert_->addItem(ConversionText(conversion), FromUtf8(conversion));
  }
  auto* convertLabel = new QLabel(QStringLiteral("简繁转换(&V)："), this);
  convertLabel->setBuddy(convert_);
  form->addRow(convertLabel, convert_);
  keepRemoved_ = new QCheckBox(QStringLiteral("网站删除的章节留在书里原来的位置(&E)"), this);
  keepRemoved_->setToolTip(
      QStringLiteral("网站从目录里删掉已下载的章节时，书里照样保留它（只对这部小说）"));
  form->addRow(QString(), keepRemoved_);
  output_ = new QLineEdit(this);
  output_->setPlaceholderText(QStringLiteral("空着则放在下载文件夹的 Pagewick 里"));
  auto* chooseOutput = new QPushButton(QStringLiteral("选择(&O)…"), this);
  auto* outputLabel = new QLabel(QStringLiteral("书籍文件(&K)："), this);
  outputLabel->setBuddy(output_);
  form->addRow(outputLabel, WithButton(this, output_, chooseOutput));

  check_ = new QPushButton(QStringLiteral("检查(&C)"), this);
  detect_ = new QPushButton(QStringLiteral("自动识别(&D)"), this);
  detect_->setToolTip(QStringLiteral("从目录地址的目录页和几章正文写出规则文件，再检查"));
  add_ = new QPushButton(QStringLiteral("添加(&A)"), this);
  close_ = new QPushButton(QStringLiteral("关闭"), this);
  // Stays off until Finished sees a passed check. Enter therefore goes to the check button, made
  // the default below.
  add_->setEnabled(false);
  check_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(detect_);
  buttons->addWidget(check_);
  buttons->addWidget(add_);
  buttons->addWidget(close_);

  status_ = new QLabel(this);
  status_->setWordWrap(true);
  // Lets the user copy an error or a path out of the message.
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  view_ = new CheckView(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  layout->addWidget(view_, 1);
  resize(760, 640);

  connect(chooseRules, &QPushButton::clicked, this, [this] { ChooseRules(); });
  connect(chooseOutput, &QPushButton::clicked, this, [this] { ChooseOutput(); });
  connect(check_, &QPushButton::clicked, this, [this] { Run(true); });
  connect(detect_, &QPushButton::clicked, this, [this] { Detect(); });
  connect(add_, &QPushButton::clicked, this, [this] { Run(false); });
  // Goes through the reject override below, so the same button closes the dialog when idle and
  // cancels while a job runs.
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
  // textEdited reports typing but not setText, so code that fills a field must call Edited itself
  // where the change should void a check.
  for (QLineEdit* edit : {rulesFile_, listAddress_, name_, output_}) {
    connect(edit, &QLineEdit::textEdited, this, [this] { Edited(); });
  }
  for (QComboBox* box : {format_, layout_, convert_}) {
    connect(box, &QComboBox::currentIndexChanged, this, [this] { Edited(); });
  }
  connect(keepRemoved_, &QCheckBox::toggled, this, [this] { Edited(); });
}

// Reads the form as it stands and checks nothing. Surrounding blanks are cut from the text fields,
// and pages is left for Run to fill in.
AddRequest AddDialog::Request(bool checkOnly) const {
  AddRequest request;
  request.rulesFile = ToPath(rulesFile_->text().trimmed());
  request.listAddress = ToUtf8(listAddress_->text().trimmed());
  request.name = ToUtf8(name_->text().trimmed());
  // currentIndex is -1 when no row is selected; max turns that into row 0 instead of reading
  // before the array.
  request.format = kFormats[std::max(0, format_->currentIndex())];
  request.layout = layout_->currentIndex() == 1 ? TextLayout::kBook : TextLayout::kWindow;
  request.convert = ToUtf8(convert_->currentData().toString());
  request.keepRemoved = keepRemoved_->isChecked();
  request.output = ToPath(output_->text().trimmed());
  request.bookFolder = options_.bookFolder;
  request.checkOnly = checkOnly;
  return request;
}

// Serves both buttons: with checkOnly true the rules are only tried, with false the novel is added
// as well. The form is read anew each time, so adding sends a fresh request rather than the one
// that was checked.
void AddDialog::Run(bool checkOnly) {
  if (job_.running()) return;
  AddRequest request = Request(checkOnly);
  // Holds the pages Detect read if its rules are still untouched, else null.
  request.pages = pages_;
  // The window's built-in rules name a site the user never chose: without
  // a rules file there is nothing to check.
  if (request.rulesFile.empty() || !QFileInfo(rulesFile_->text().trimmed()).isFile()) {
    status_->setText(QStringLiteral("规则文件不存在：%1。请先在窗口里写好规则并关闭窗口保存，"
                                    "或选择一个 setup.ini。")
                         .arg(rulesFile_->text()));
    return;
  }
  // Adding is locked before the job starts, and Finished unlocks it only for a passed check. A
  // failed, cancelled or refused run therefore leaves it off.
  check_->setEnabled(false);
  add_->setEnabled(false);
  close_->setText(QStringLiteral("取消"));
  status_->setText(checkOnly ? QStringLiteral("正在检查…") : QStringLiteral("正在添加…"));
  view_->ShowLine(QStringLiteral("正在试读目录页和第一章…"));
  // Copied so that the job's function need not reach into the dialog.
  const LibraryPlace place = options_.place;
  const FetchSettings fetch = options_.fetch;
  job_.Start<AddResult>(
      [place, fetch, request](const std::atomic<bool>& cancel) {
        // A Failure, from opening the library or from AddNovel, is turned into a kRefused result
        // here. It then reaches the user through Finished like any other refusal, with the
        // engine's message as the detail.
        AddResult result;
        try {
          Library library(place);
          result = AddNovel(library, request, fetch, cancel);
        } catch (const Failure& failure) {
          result.outcome = AddOutcome::kRefused;
          result.why.kind = AddRefusal::Kind::kOther;
          result.why.detail = ToUtf8(FromLossless(failure.message()));
        }
        return result;
      },
      [this, checkOnly](AddResult result) { Finished(std::move(result), checkOnly); });
}

// Puts the buttons back before it looks at the outcome, so each case starts from an idle dialog.
// checkOnly serves just to word a cancelled run.
void AddDialog::Finished(AddResult result, bool checkOnly) {
  check_->setEnabled(true);
  close_->setText(QStringLiteral("关闭"));
  // Shown ahead of the switch so that a failed check also leaves its findings on view.
  if (result.checked) view_->Show(result.check);
  switch (result.outcome) {
    case AddOutcome::kCheckPassed:
      add_->setEnabled(true);
      add_->setFocus();
      status_->setText(QStringLiteral("检查通过：可以添加《%1》。").arg(Shown(result.novel.name)));
      break;
    case AddOutcome::kAdded:
    case AddOutcome::kReplaced:
      // Stored before accept(), because the dialog's caller may look for it as soon as the dialog
      // closes. The moved-from result is not used after this.
      added_ = std::move(result);
      accept();
      break;
    case AddOutcome::kCheckFailed:
      status_->setText(QStringLiteral("规则没有通过检查，没有添加。"));
      break;
    case AddOutcome::kInterrupted:
      status_->setText(checkOnly ? QStringLiteral("检查已取消。") : QStringLiteral("添加已取消。"));
      break;
    case AddOutcome::kRefused:
      ShowWithDetail(status_, QStringLiteral("不能添加：") + AddRefusalText(result.why),
                     Shown(result.why.detail));
      // Puts an empty line where Run announced the trial reading.
      view_->ShowLine(QString());
      break;
  }
}

// Works in two halves: the job's function finds rules and writes them to a file, then the callback
// puts the file into the form and starts an ordinary check. The detected rules thus pass the same
// test as rules written by hand.
void AddDialog::Detect() {
  if (job_.running()) return;
  // Converted to the lossless form rather than to UTF-8 as in Request, since SiteOf and
  // SuggestRules are given this string directly.
  const std::string list = ToLossless(listAddress_->text().trimmed());
  if (list.empty()) {
    status_->setText(QStringLiteral("请填目录地址，自动识别要读它的目录页和几章正文。"));
    listAddress_->setFocus();
    return;
  }
  check_->setEnabled(false);
  detect_->setEnabled(false);
  add_->setEnabled(false);
  close_->setText(QStringLiteral("取消"));
  status_->setText(QStringLiteral("正在自动识别…"));
  view_->ShowLine(QStringLiteral("正在读目录页和几章正文，找出规则…"));
  // An empty file is what marks failure; the callback then shows problem and detail and ignores
  // name.
  struct Outcome {
    std::string file;   // the rules written (file-system bytes)
    std::string name;   // the novel's name found (UTF-8)
    QString problem;    // why no file was written
    QString detail;     // the engine's or the system's English for it
  };
  // Suggested files live beside the sites' own, never over a reader's file.
  const std::string folder = options_.place.sitesFolder + "../suggested/";
  const LibraryPlace place = options_.place;
  const FetchSettings given = options_.fetch;
  // Shared by the job's function, which fills it, and the callback, which keeps it in pages_ for
  // the check. Shared ownership lets it outlive this call.
  const std::shared_ptr<PageMemory> pages = std::make_shared<PageMemory>();
  job_.Start<Outcome>(
      [list, folder, place, given, pages](const std::atomic<bool>& cancel) {
        Outcome outcome;
        try {
          // The site's own pace when the library knows the site, else a
          // suggestion's: the transport's defaults would ask a new site for
          // several pages at once.
          Pacing pace = SuggestionPacing({});
          // A failure in here is not the end of the detection: pace keeps the suggestion's own
          // value set above.
          try {
            pace = SuggestionPacing(Library(place).PacingRulesOf(SiteOf(list)));
          } catch (const Failure&) {
            // An address that names no site fails its fetch below.
          }
          FetchSettings fetch = given;
          // The pace goes into a copy of the settings and must be there before the session is made
          // from them.
          KeepPacing(RunPacing({}, pace), &fetch.policy);
          FetchSession session(fetch);
          const Suggestion suggestion = SuggestRules(list, session, cancel, {}, pages.get());
          const auto& missing = suggestion.finding.missing;
          // Three ways on: an interrupted run or an unreadable list page reports why it stopped, a
          // page without a chapter list asks for another address, and anything else is written
          // out. Other missing rules do not prevent the file; the check that follows has to judge
          // them.
          if (suggestion.stop == SuggestionStop::kInterrupted ||
              suggestion.stop == SuggestionStop::kListFailed) {
            outcome.problem = SuggestionStopText(suggestion);
            outcome.detail = Shown(suggestion.listFailure.detail);
          } else if (std::find(missing.begin(), missing.end(), MissingRule::kChapterList) != missing.end()) {
            outcome.problem = QStringLiteral("这一页没有章节目录，请填小说的章节目录页地址");
          } else {
            // The error is dropped because a folder that could not be made shows up as a failed
            // ReplaceFile, which is reported.
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            outcome.file = folder + SuggestedFileName(suggestion.finding.rules.site.novelName);
            // Starting from empty content gives a new file in which optional keys without a value
            // are left out.
            const FileStatus written = SystemFileSystem().ReplaceFile(
                outcome.file, WithSerialRules("", suggestion.finding.rules), 0666);
            if (!written.ok()) {
              outcome.problem = QStringLiteral("规则文件写不进 %1：%2")
                                    .arg(FromPath(outcome.file), FromUtf8(SystemErrorText(written.error)));
              // Cleared so that the callback takes this as a failure and does not put an unwritten
              // path into the form.
              outcome.file.clear();
            }
            outcome.name = LosslessGbkToUtf8(suggestion.finding.rules.site.novelName);
          }
        } catch (const Failure& failure) {
          outcome.problem = FetchSetupText();
          outcome.detail = FromLossless(failure.message());
        }
        return outcome;
      },
      [this, pages](Outcome outcome) {
        // The add button is left off here: detected rules need a passed check first.
        check_->setEnabled(true);
        detect_->setEnabled(true);
        close_->setText(QStringLiteral("关闭"));
        // Dropped before the outcome is looked at, so a failed detection does not leave pages from
        // an earlier one behind.
        pages_.reset();
        if (outcome.file.empty()) {
          ShowWithDetail(status_, QStringLiteral("没有识别：") + outcome.problem, outcome.detail);
          view_->ShowLine(status_->text(), true);
          return;
        }
        // Colours the field and keeps its former text in the tooltip, so the user can see what was
        // replaced. The old text must be passed in before setText overwrites it.
        const auto mark = [](QLineEdit* edit, const QString& was) {
          edit->setProperty("autoChanged", true);
          edit->setStyleSheet(QStringLiteral("background-color: #fff1b8;"));
          edit->setToolTip(QStringLiteral("自动识别改动，原为：") + was);
        };
        mark(rulesFile_, rulesFile_->text());
        rulesFile_->setText(FromPath(outcome.file));
        // A name the user typed is kept; the detected one fills only an empty field.
        if (name_->text().trimmed().isEmpty() && !outcome.name.empty()) {
          mark(name_, QString());
          name_->setText(FromUtf8(outcome.name));
        }
        // Must come before Run, which copies pages_ into its request. The setText calls above emit
        // no textEdited, so Edited does not clear it again.
        pages_ = pages;
        // Run returns at once while job_ is running, so this relies on the job counting as
        // finished by the time its callback is called.
        Run(true);
      });
}

void AddDialog::Edited() {
  // A passed check speaks only for what it checked.
  add_->setEnabled(false);
  // The pages were read for the detected rules and the address of that moment, so after a change
  // the next check starts without them.
  pages_.reset();
}

void AddDialog::ChooseRules() {
  const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择规则文件"),
                                                    rulesFile_->text(),
                                                    QStringLiteral("规则文件 (*.ini);;所有文件 (*)"));
  // An empty name means the user cancelled the chooser; the field and a passed check stay as they
  // were.
  if (file.isEmpty()) return;
  rulesFile_->setText(file);
  // Called by hand because setText does not emit textEdited.
  Edited();
}

void AddDialog::ChooseOutput() {
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("书籍文件"),
                                                    output_->text());
  if (file.isEmpty()) return;
  output_->setText(file);
  // A new output path also voids the check, just as typing one does.
  Edited();
}

// QDialog sends Escape and the window's close button here too, so those cancel a running job first
// as well. A second attempt closes the dialog once the job has ended.
void AddDialog::reject() {
  // 取消 while the engine works stops it; the dialog stays for its answer.
  if (job_.running()) {
    // Only asks the job to stop. The buttons return to normal when its callback runs, which still
    // needs this dialog.
    job_.Cancel();
    return;
  }
  QDialog::reject();
}

}  // namespace pagewick
