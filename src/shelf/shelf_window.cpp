/*
 * Shows the library as a sortable table and runs updates, additions, moves and removals from it.
 * The window reads the library itself and hands updates to the runner, whose events come back
 * through Events() and end in Finished(). Rows pass through a sorting proxy, so a view row must be
 * mapped before it is used on the model, and the reverse. A null library_ means the library is not
 * open; Poll() then tries again through Reload(). While the runner is running, a second update, a
 * move or a removal does not start.
 */
#include "shelf/shelf_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "library/remove_novel.h"
#include "shelf/add_dialog.h"
#include "shelf/desktop_notice.h"
#include "shelf/novel_table.h"
#include "shelf/outcome_text.h"
#include "shelf/refetch_dialog.h"
#include "shelf/shelf_text.h"
#include "shelf/site_rules_dialog.h"
#include "shelf/summary_text.h"

namespace pagewick {

namespace {

// The overall progress counts each novel of an update as this many steps.
constexpr int kStepsPerNovel = 100;

QSettings ShelfSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("pagewick"),
                   QStringLiteral("pagewick-shelf"));
}

RemoveChoice AskRemove(QWidget* parent, const QString& name, const QString& book) {
  // The two-argument arg() fills both markers in one pass, so a "%2" inside a novel's name is not
  // taken for a marker.
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kShelfTitle),
                  QStringLiteral("从书架上删除《%1》？\n书籍文件留在原处：%2\n\n"
                                 "它的章节库（已经取到的章节）也删除吗？")
                      .arg(name, book),
                  QMessageBox::NoButton, parent);
  QPushButton* drop = box.addButton(QStringLiteral("删除章节库(&D)"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(QStringLiteral("保留章节库(&K)"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == drop) return RemoveChoice::kDeleteStore;
  if (box.clickedButton() == keep) return RemoveChoice::kKeepStore;
  return RemoveChoice::kCancel;
}

// One line asked for in a dialog named and confirmed with `action` (the
// shelf's own words on its buttons, not the toolkit's), wide enough for an
// address; "" when cancelled.
QString AskLine(QWidget* parent, const QString& action, const QString& label,
                const QString& value) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(action);
  dialog.setLabelText(label);
  dialog.setTextValue(value);
  dialog.setOkButtonText(action);
  dialog.setCancelButtonText(QStringLiteral("取消"));
  dialog.resize(std::max(dialog.sizeHint().width(), 560), dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.textValue().trimmed();
}

}  // namespace

ShelfWindow::ShelfWindow(ShelfOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("ShelfWindow"));
  setWindowTitle(QString::fromUtf8(kShelfTitle));
  // Each desktop seam left empty in the options gets its default here, so the later code calls it
  // without a check.
  if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  if (!options_.notify) {
    options_.notify = [](const QString& title, const QString& body) { NotifyDesktop(title, body); };
  }
  if (!options_.askRemove) {
    options_.askRemove = [this](const QString& name, const QString& book) {
      return AskRemove(this, name, book);
    };
  }
  if (!options_.askMove) {
    options_.askMove = [this](const QString& name, const QString& list) {
      return AskLine(this, QStringLiteral("迁移"), QStringLiteral("《%1》的新目录页地址：").arg(name),
                     list);
    };
  }
  if (!options_.askMoveSite) {
    options_.askMoveSite = [this](const QString& site) {
      return AskLine(this, QStringLiteral("迁移站点"),
                     QStringLiteral("站点 %1 的新主机（端口不是默认的时候带上端口）：").arg(site), site);
    };
  }
  if (!options_.askRefetch) {
    options_.askRefetch = [this](const QString& names, size_t listed, LibraryRequest* request) {
      return AskRefetch(this, names, listed, request);
    };
  }

  auto* bar = new QHBoxLayout;
  // The rows stand in the order of the buttons on the bar. The name is the key of actions_ and
  // buttons_, and UpdateButtons() and the table's menu look the actions up by it, so it must match
  // there.
  const struct {
    const char* name;
    const char* text;
    QKeySequence key;
    void (ShelfWindow::*slot)();
  } actions[] = {
      {"add", "添加(&A)…", QKeySequence(Qt::CTRL | Qt::Key_N), &ShelfWindow::AddNovelClicked},
      {"rules", "站点规则(&R)…", QKeySequence(Qt::CTRL | Qt::Key_R), &ShelfWindow::SiteRulesClicked},
      {"updateAll", "更新全部(&U)", QKeySequence(Qt::Key_F5), &ShelfWindow::UpdateAll},
      {"update", "更新所选(&E)", QKeySequence(Qt::SHIFT | Qt::Key_F5), &ShelfWindow::UpdateSelected},
      {"refetch", "重新下载(&G)…", QKeySequence(Qt::CTRL | Qt::Key_F5),
       &ShelfWindow::RefetchSelected},
      {"stop", "停止(&T)", QKeySequence(Qt::Key_Escape), &ShelfWindow::Stop},
      {"open", "打开(&O)", QKeySequence(Qt::CTRL | Qt::Key_O), &ShelfWindow::OpenBook},
      {"folder", "打开所在文件夹(&F)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
       &ShelfWindow::OpenFolder},
      {"remove", "删除(&D)", QKeySequence(Qt::Key_Delete), &ShelfWindow::RemoveSelected},
  };
  for (const auto& a : actions) {
    QAction* action = MakeAction(a.name, a.text, a.key, a.slot);
    auto* button = new QPushButton(action->text(), this);
    button->setObjectName(QString::fromUtf8(a.name));
    button->setToolTip(action->toolTip());
    // The button only triggers the action, so a click, the shortcut and the menu take one path.
    // Its enabled state is not linked by this and is set separately in UpdateButtons().
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    buttons_[QString::fromUtf8(a.name)] = button;
    bar->addWidget(button);
    if (QString::fromUtf8(a.name) == QStringLiteral("stop")) bar->addStretch(1);
  }

  // A move is seldom wanted: it lives in the table's menu, not the bar.
  MakeAction("move", "迁移(&M)…", QKeySequence(Qt::CTRL | Qt::Key_M), &ShelfWindow::MoveSelected);
  MakeAction("moveSite", "迁移站点(&S)…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
             &ShelfWindow::MoveSelectedSite);

  model_ = new NovelTable(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(NovelTable::kSortRole);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("novels"));
  view_->setModel(proxy_);
  view_->setSortingEnabled(true);
  view_->sortByColumn(-1, Qt::AscendingOrder);  // the library's order until asked
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setTabKeyNavigation(false);
  view_->setWordWrap(false);
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->horizontalHeader()->setSectionsMovable(true);
  // One width for each table column, in column order. A column added to NovelTable without a width
  // here would get 0 and not be seen.
  const int widths[NovelTable::kColumns] = {150, 130, 80, 45, 60, 75, 140, 200, 200};
  for (int column = 0; column < NovelTable::kColumns; ++column) {
    view_->setColumnWidth(column, widths[column]);
  }
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const char* name : {"open", "folder", "update", "refetch", "move", "moveSite", "remove"}) {
    view_->addAction(actions_[QString::fromUtf8(name)]);
  }
  connect(view_, &QTableView::activated, this, [this] { OpenBook(); });
  // setModel() gives the view a new selection model, so this connection has to come after it.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateButtons(); });

  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  progress_->setFormat(QString());
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("summary"));
  // One line whatever it says; the whole of it is its tooltip.
  summary_->setWordWrap(false);
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  redetect_ = new QPushButton(QStringLiteral("重新识别规则(&B)"), this);
  redetect_->setObjectName(QStringLiteral("redetect"));
  redetect_->hide();
  // open() returns at once, so the detection can be clicked right after the dialog appears; exec()
  // would hold the click back until it closed. changedSite_ is read at the click, and Finished()
  // hides this button when there is no such site.
  connect(redetect_, &QPushButton::clicked, this, [this] {
    auto* dialog = new SiteRulesDialog(options_, changedSite_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->detectButton()->click();
  });
  auto* summaryRow = new QHBoxLayout;
  summaryRow->addWidget(summary_, 1);
  summaryRow->addWidget(redetect_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);
  layout->addWidget(progress_);
  layout->addLayout(summaryRow);
  resize(1000, 560);

  runner_ = new UpdateRunner(options_.place, options_.fetch,
                             [this](std::vector<ShelfEvent> events) { Events(std::move(events)); },
                             this);
  poll_ = new QTimer(this);
  poll_->setInterval(static_cast<int>(options_.poll.count()));
  connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
  poll_->start();

  Reload();
  RestoreSettings();
  UpdateButtons();
}

ShelfWindow::~ShelfWindow() {
  // The runner is a child: it stops and waits for the update before the
  // window's parts go.
  delete runner_;
}

QAction* ShelfWindow::MakeAction(const char* name, const char* text, const QKeySequence& key,
                                 void (ShelfWindow::*slot)()) {
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setObjectName(QString::fromUtf8(name));
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  QString tip = QString::fromUtf8(text);
  // Strips the mnemonic in two steps: "更新全部(&U)" loses "(&" and becomes "更新全部U)", then the capital
  // and the bracket go, leaving "更新全部", to which "（F5）" is added. A mnemonic other than a capital
  // A to Z would leave its tail in the tip.
  tip.remove(QStringLiteral("(&")).remove(QRegularExpression(QStringLiteral("[A-Z]\\)")));
  action->setToolTip(tip + QStringLiteral("（") + key.toString(QKeySequence::NativeText) +
                     QStringLiteral("）"));
  connect(action, &QAction::triggered, this, slot);
  // A shortcut works only while its action belongs to a widget. The table's menu takes some of the
  // actions, but add, rules, updateAll and stop have just this.
  addAction(action);
  actions_[QString::fromUtf8(name)] = action;
  return action;
}

QAction* ShelfWindow::action(const QString& objectName) const {
  const auto found = actions_.find(objectName);
  return found == actions_.end() ? nullptr : found->second;
}

QPushButton* ShelfWindow::button(const QString& objectName) const {
  const auto found = buttons_.find(objectName);
  return found == buttons_.end() ? nullptr : found->second;
}

// Rereads the library and refills the table while keeping the selection and the current novel. It
// opens the library when library_ is null, which is how Poll() recovers from a failure, and notes
// the data version that Poll() compares against.
void ShelfWindow::Reload() {
  std::vector<Novel> novels;
  try {
    if (!library_) library_ = std::make_unique<Library>(options_.place);
    novels = library_->Novels();
    dataVersion_ = library_->DataVersion();
  } catch (const Failure& failure) {
    // Dropping the library marks it as closed: UpdateButtons() turns off what needs it, and the
    // next Poll() opens it again instead of using the failed object.
    library_.reset();
    model_->SetNovels({});
    SetSummary(QStringLiteral("书架打不开"), true, FromLossless(failure.message()));
    UpdateButtons();
    return;
  }
  // The selection is by novel, whatever the rows do.
  std::set<std::string> selected;
  // The names have to be taken before SetNovels(), because Selected() finds the novels by their
  // rows in the old list.
  for (const Novel& novel : Selected()) selected.insert(novel.name);
  const int current = view_->currentIndex().isValid()
                          ? proxy_->mapToSource(view_->currentIndex()).row()
                          : -1;
  const std::string currentName =
      current >= 0 && current < static_cast<int>(model_->novels().size())
          ? model_->novels()[static_cast<size_t>(current)].name
          : "";
  // True when the same names stand in the same order; the selection is then left alone. If {A, B}
  // becomes {A, C, B}, the sizes differ and the selection is found again by name. This must be
  // worked out before SetNovels() replaces the old list and takes the new one.
  const bool sameRows = [&] {
    if (novels.size() != model_->novels().size()) return false;
    for (size_t i = 0; i < novels.size(); ++i) {
      if (novels[i].name != model_->novels()[i].name) return false;
    }
    return true;
  }();
  model_->SetNovels(std::move(novels));
  if (!sameRows) {
    QItemSelection selection;
    for (const std::string& name : selected) {
      const int row = model_->RowOf(name);
      if (row < 0) continue;
      const QModelIndex at = proxy_->mapFromSource(model_->index(row, 0));
      // The range spans the whole row, since selectedRows(), which Selected() uses, returns only
      // rows selected in every column.
      selection.select(at, at.siblingAtColumn(NovelTable::kColumns - 1));
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int row = model_->RowOf(currentName);
    if (row >= 0) {
      view_->selectionModel()->setCurrentIndex(proxy_->mapFromSource(model_->index(row, 0)),
                                               QItemSelectionModel::NoUpdate);
    }
  }
  // The hint appears only while nothing else has been said, so the report of removing the last
  // novel stays readable: RemoveSelected() sets it before reloading.
  if (model_->novels().empty() && summary_->text().isEmpty()) {
    SetSummary(QStringLiteral("书架是空的：按“添加”加入小说（或用 pagewick-cli add）。"));
  }
  UpdateButtons();
}

void ShelfWindow::Poll() {
  if (!library_) {
    Reload();
    return;
  }
  try {
    if (library_->DataVersion() != dataVersion_) Reload();
  } catch (const Failure&) {
    // Reload() opens the library only when library_ is null, so the failed one is dropped first.
    // If opening fails as well, Reload() reports it.
    library_.reset();
    Reload();
  }
}

// Returns copies, so the result stays valid when a Reload() replaces the model's list. The rows
// are sorted as the view shows them, which makes front() the topmost selected novel, whatever the
// library's own order.
std::vector<Novel> ShelfWindow::Selected() const {
  std::vector<Novel> novels;
  QModelIndexList rows = view_->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end());
  for (const QModelIndex& index : rows) {
    const int row = proxy_->mapToSource(index).row();
    if (row >= 0 && row < static_cast<int>(model_->novels().size())) {
      novels.push_back(model_->novels()[static_cast<size_t>(row)]);
    }
  }
  return novels;
}

// Works from three facts: whether the library is open, whether an update runs, and how many novels
// are selected. It has to be called after a change of one of them. Opening a book or its folder
// needs no library, and add and rules stay enabled during an update.
void ShelfWindow::UpdateButtons() {
  const bool running = runner_ && runner_->running();
  const bool open = library_ != nullptr;
  const size_t selected = Selected().size();
  const std::map<QString, bool> enabled = {
      {QStringLiteral("add"), open},
      {QStringLiteral("rules"), open},
      {QStringLiteral("updateAll"), open && !running && !model_->novels().empty()},
      {QStringLiteral("update"), open && !running && selected > 0},
      {QStringLiteral("refetch"), open && !running && selected > 0},
      {QStringLiteral("stop"), running},
      {QStringLiteral("open"), selected == 1},
      {QStringLiteral("folder"), selected == 1},
      {QStringLiteral("remove"), open && !running && selected == 1},
      {QStringLiteral("move"), open && !running && selected == 1},
      {QStringLiteral("moveSite"), open && !running && selected == 1},
  };
  for (const auto& [name, on] : enabled) {
    actions_[name]->setEnabled(on);
    if (const auto found = buttons_.find(name); found != buttons_.end()) found->second->setEnabled(on);
  }
}

// Each call sets text, tooltip and colour together, so a success wipes out the red of an earlier
// failure. Without `whole` the tooltip repeats the text, which may be cut off in the label.
void ShelfWindow::SetSummary(const QString& text, bool failed, const QString& whole) {
  summary_->setText(text);
  summary_->setToolTip(whole.isEmpty() ? text : whole);
  summary_->setStyleSheet(failed ? QStringLiteral("color: #c00000;") : QString());
}

void ShelfWindow::AddNovelClicked() {
  auto* dialog = new AddDialog(options_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    const AddResult& added = dialog->added();
    // The reload comes before the row lookup below, which needs the new novel in the model.
    // `added` refers into the dialog, which still lives while its accepted signal is handled.
    Reload();
    QString text = QStringLiteral("已添加《%1》（站点 %2），书籍：%3。按“更新”取来它的章节。")
                       .arg(Shown(added.novel.name), Shown(added.novel.site),
                            FromPath(added.novel.output));
    if (added.outcome == AddOutcome::kReplaced) {
      text = QStringLiteral("已更改《%1》的书籍设置：%2。").arg(Shown(added.novel.name),
                                                           FromPath(added.novel.output));
    }
    if (added.newSite) {
      text += QStringLiteral(" 提示：新站点 %1，同时请求 %2 个，请求间隔 %3 毫秒。")
                  .arg(Shown(added.novel.site))
                  .arg(added.pacing.parallel)
                  .arg(added.pacing.interval.count());
    } else if (added.siteChanged) {
      QStringList sharing;
      for (const std::string& name : added.sharing) sharing << QStringLiteral("《%1》").arg(Shown(name));
      text += QStringLiteral(" 提示：站点 %1 的规则换成了新的").arg(Shown(added.novel.site)) +
              (sharing.isEmpty() ? QStringLiteral("。")
                                 : QStringLiteral("，%1也用这些规则。").arg(sharing.join(QStringLiteral("、"))));
    }
    // Where the site's rules now stand: the tooltip.
    const QString file = added.newSite || added.siteChanged
                             ? QStringLiteral("\n站点规则文件：%1").arg(FromPath(added.siteFile))
                             : QString();
    SetSummary(text, false, text + file);
    const int row = model_->RowOf(added.novel.name);
    // selectRow() counts rows of the view, so the model's row goes through the proxy; under a sort
    // the two differ.
    if (row >= 0) view_->selectRow(proxy_->mapFromSource(model_->index(row, 0)).row());
  });
  dialog->open();
}

void ShelfWindow::SiteRulesClicked() {
  const std::vector<Novel> selected = Selected();
  auto* dialog =
      new SiteRulesDialog(options_, selected.empty() ? std::string() : selected.front().site, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void ShelfWindow::UpdateAll() { Start({}); }

void ShelfWindow::UpdateSelected() {
  std::vector<std::string> names;
  for (const Novel& novel : Selected()) names.push_back(novel.name);
  // The check matters: Start() takes an empty list for the whole library, as UpdateAll() uses it.
  if (!names.empty()) Start(std::move(names));
}

void ShelfWindow::RefetchSelected() {
  const std::vector<Novel> selected = Selected();
  if (selected.empty() || !library_ || runner_->running()) return;
  std::vector<std::string> names;
  QStringList shown;
  size_t listed = 0;
  for (const Novel& novel : selected) {
    names.push_back(novel.name);
    shown << FromUtf8(novel.name);
    // The question gets the length of the longest list: novels that list 120 and 300 chapters give
    // 300.
    listed = std::max(listed, novel.listed);
  }
  LibraryRequest request;
  // The joined text, such as "A》《B", has no outer brackets. The default question is modal and lets
  // Poll() run meanwhile, so the names are copies and Start() checks the runner and the library
  // again.
  if (!options_.askRefetch(shown.join(QStringLiteral("》《")), listed, &request)) return;
  Start(std::move(names), request);
}

void ShelfWindow::Start(std::vector<std::string> names, LibraryRequest request) {
  if (runner_->running() || !library_) return;
  planned_.clear();
  progressModel_ = UpdateProgressModel();
  // `names` is moved into the runner below, so the rows to mark are a copy, filled with the whole
  // table when it is empty. This marking lasts until kPlanned brings the update's own list.
  std::vector<std::string> waiting = names;
  if (waiting.empty()) {
    for (const Novel& novel : model_->novels()) waiting.push_back(novel.name);
  }
  model_->SetWaiting(waiting);
  progress_->setRange(0, 0);  // busy until the update has planned
  progress_->setFormat(QStringLiteral("正在准备…"));
  SetSummary(QStringLiteral("正在更新…"));
  runner_->Start(std::move(names), request);
  UpdateButtons();
}

void ShelfWindow::Stop() {
  if (!runner_->running()) return;
  runner_->Stop();
  SetSummary(QStringLiteral("正在停止：已取到的章节都会保留…"));
}

// Takes the runner's events in batches. Those before kDone update both the progress model and the
// table, and the bar is redrawn once after the batch.
void ShelfWindow::Events(std::vector<ShelfEvent> events) {
  for (ShelfEvent& event : events) {
    switch (event.kind) {
      case ShelfEvent::Kind::kPlanned:
        planned_ = event.planned;
        model_->SetWaiting(planned_);
        progressModel_.Planned(planned_);
        // Three planned novels give a range of 0 to 300. The lower bound of 1 matters for an empty
        // plan, because a range of 0 to 0 would show the busy bar.
        progress_->setRange(0, std::max<int>(1, static_cast<int>(planned_.size()) * kStepsPerNovel));
        break;
      case ShelfEvent::Kind::kStarted:
        progressModel_.Started(event.novel);
        model_->SetRunning(event.novel, 0, 0);
        break;
      case ShelfEvent::Kind::kListRead:
        progressModel_.ListRead(event.novel, event.toFetch);
        model_->SetRunning(event.novel, 0, event.toFetch);
        break;
      case ShelfEvent::Kind::kProgress:
        progressModel_.Chapters(event.novel, event.done, event.toFetch);
        model_->SetRunning(event.novel, event.done, event.toFetch);
        break;
      case ShelfEvent::Kind::kNovelDone:
        progressModel_.Finished(event.update.novel.name);
        model_->SetFinished(event.update);
        break;
      case ShelfEvent::Kind::kDone:
        Finished(event.result);
        // Returning skips ShowProgress(), which would write the running count over the final state
        // of the bar, since planned_ may still be filled. Events after kDone in the same batch are
        // dropped.
        return;
    }
  }
  ShowProgress();
}

void ShelfWindow::ShowProgress() {
  // Until kPlanned arrives there is no range to fill, so the busy bar is left in place.
  if (planned_.empty()) return;
  // With novels() 3 and Overall() 0.5 this gives 150 of the 300 steps set at kPlanned.
  const double steps = progressModel_.Overall() * progressModel_.novels() * kStepsPerNovel;
  progress_->setValue(static_cast<int>(steps));
  // arg() leaves "%p" alone, and the bar puts the percentage there, as in "1/3 部  50%".
  progress_->setFormat(
      QStringLiteral("%1/%2 部  %p%").arg(progressModel_.finished()).arg(planned_.size()));
}

void ShelfWindow::Finished(const LibraryUpdateResult& result) {
  const UpdateSummary summary = SummarizeUpdate(result);
  const QString text = SummaryText(summary);
  QString whole = SummaryText(summary, summary.withNew.size());
  const QString details = SummaryDetails(summary);
  if (!details.isEmpty()) whole += u'\n' + details;
  SetSummary(text, HasFailures(summary), whole);
  // Only the first changed site is offered for a new detection. With none, the name is emptied and
  // the button hidden, even when an earlier update had shown it.
  changedSite_ = summary.changedSites.empty() ? std::string() : summary.changedSites.front().site;
  redetect_->setVisible(!changedSite_.empty());
  // Going back to a range of 0 to 1 also ends the busy look of an update that never planned. The
  // bar fills only for a complete update.
  progress_->setRange(0, 1);
  progress_->setValue(result.outcome == LibraryOutcome::kComplete ? 1 : 0);
  progress_->setFormat(result.outcome == LibraryOutcome::kInterrupted ? QStringLiteral("已停止")
                                                                      : QString());
  if (result.outcome != LibraryOutcome::kBusy && result.outcome != LibraryOutcome::kRefused &&
      !result.novels.empty()) {
    options_.notify(QString::fromUtf8(kShelfTitle), HasFailures(summary)
                                                        ? NewChaptersText(summary) +
                                                              QStringLiteral("；有失败，详见书架")
                                                        : NewChaptersText(summary));
  }
  Reload();
  UpdateButtons();
  // closeEvent() put the closing off while the update ran. This second close() succeeds only when
  // running() is already false as kDone arrives; otherwise it would be put off again.
  if (closeWhenDone_) close();
}

void ShelfWindow::OpenBook() {
  const std::vector<Novel> selected = Selected();
  if (selected.size() != 1) return;
  const QString book = FromPath(selected.front().output);
  if (!QFileInfo(book).isFile()) {
    SetSummary(QStringLiteral("《%1》的书籍还没有写出：%2。先更新它。")
                   .arg(Shown(selected.front().name), book),
               true);
    return;
  }
  if (!options_.openUrl(QUrl::fromLocalFile(book))) {
    SetSummary(QStringLiteral("没有程序能打开 %1").arg(book), true);
  }
}

void ShelfWindow::OpenFolder() {
  const std::vector<Novel> selected = Selected();
  if (selected.size() != 1) return;
  // The folder is the book's parent, so "/books/a.txt" gives "/books". Only the folder is checked;
  // the book itself need not exist yet.
  const QString folder = QFileInfo(FromPath(selected.front().output)).absolutePath();
  if (!QFileInfo(folder).isDir()) {
    SetSummary(QStringLiteral("文件夹不存在：%1").arg(folder), true);
    return;
  }
  if (!options_.openUrl(QUrl::fromLocalFile(folder))) {
    SetSummary(QStringLiteral("没有程序能打开 %1").arg(folder), true);
  }
}

void ShelfWindow::RemoveSelected() {
  const std::vector<Novel> selected = Selected();
  if (selected.size() != 1 || !library_ || runner_->running()) return;
  // The reference points into the local copy, so it stays valid if Poll() reloads the table while
  // the question is open.
  const Novel& novel = selected.front();
  const RemoveChoice choice = options_.askRemove(Shown(novel.name), FromPath(novel.output));
  if (choice == RemoveChoice::kCancel) return;
  const RemoveResult result =
      RemoveNovel(*library_, novel.name, choice == RemoveChoice::kKeepStore);
  if (result.outcome != RemoveOutcome::kRemoved) {
    const QString text =
        QStringLiteral("没有删除《%1》：%2").arg(Shown(novel.name), RemoveRefusalText(result));
    SetSummary(text, true, result.detail.empty() ? text : text + u'\n' + Shown(result.detail));
    return;
  }
  QString text = QStringLiteral("已删除《%1》；书籍留在 %2；章节库%3。")
                     .arg(Shown(novel.name), FromPath(novel.output),
                          result.storeDeleted ? QStringLiteral("已删除") : QStringLiteral("保留"));
  // Why the store stayed or could not go, with the store's or the system's
  // own text: the tooltip.
  QString notes;
  for (const RemoveNote& note : result.notes) {
    notes += u'\n' + RemoveNoteText(note) + QStringLiteral("（") + FromUtf8(note.detail) +
             QStringLiteral("）");
  }
  SetSummary(text, false, text + notes);
  Reload();
}

void ShelfWindow::MoveSelected() {
  const std::vector<Novel> selected = Selected();
  if (selected.size() != 1 || !library_ || runner_->running()) return;
  const Novel& novel = selected.front();
  // The present address is the starting value, converted from lossless GBK, so the user can edit
  // just a part of it. The answer is passed on as UTF-8.
  const QString list = options_.askMove(FromUtf8(novel.name), FromUtf8(LosslessGbkToUtf8(novel.listAddress)));
  if (list.isEmpty()) return;
  Moved(MoveNovel(*library_, novel.name, list.toStdString()));
}

void ShelfWindow::MoveSelectedSite() {
  const std::vector<Novel> selected = Selected();
  if (selected.size() != 1 || !library_ || runner_->running()) return;
  const QString site = options_.askMoveSite(FromUtf8(selected.front().site));
  if (site.isEmpty()) return;
  Moved(MoveSite(*library_, selected.front().site, site.toStdString()));
}

void ShelfWindow::Moved(const MoveResult& result) {
  if (result.outcome != MoveOutcome::kMoved) {
    const QString text = QStringLiteral("没有迁移：") + MoveRefusalText(result.why);
    SetSummary(text, true,
               result.why.detail.empty() ? text : text + u'\n' + Shown(result.why.detail));
    return;
  }
  QStringList names;
  for (const Novel& novel : result.novels) names << FromUtf8(novel.name);
  // The names are joined with the inner brackets only, because the text has the outer pair: A and
  // B show as "《A》《B》".
  QString text = QStringLiteral("已把《%1》迁到站点 %2")
                     .arg(names.join(QStringLiteral("》《")), FromUtf8(result.toSite));
  if (result.rulesCopied) text += QStringLiteral("，复制了站点 %1 的规则").arg(FromUtf8(result.fromSite));
  if (result.keptRules) text += QStringLiteral("，用新站点自己的规则");
  text += QStringLiteral("；已取到的章节都保留，下次更新只取新章节。");
  SetSummary(text);
  Reload();
}

void ShelfWindow::closeEvent(QCloseEvent* event) {
  SaveSettings();
  // The update ends first, keeping what it stored; the window goes when it
  // has ended.
  if (runner_->running()) {
    // The close is refused but remembered, and Finished() closes again. The settings are then
    // saved a second time, and the later save replaces the earlier one.
    closeWhenDone_ = true;
    Stop();
    event->ignore();
    return;
  }
  event->accept();
}

void ShelfWindow::SaveSettings() {
  QSettings settings = ShelfSettings();
  settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
  settings.setValue(QStringLiteral("table/header"), view_->horizontalHeader()->saveState());
}

// On a first start the values are missing and arrive as empty byte arrays, which both restore
// calls reject, so the size and column widths from the constructor stay. It must therefore run
// after those are set, or they would overwrite what the user saved.
void ShelfWindow::RestoreSettings() {
  QSettings settings = ShelfSettings();
  restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
  view_->horizontalHeader()->restoreState(settings.value(QStringLiteral("table/header")).toByteArray());
}

}  // namespace pagewick
