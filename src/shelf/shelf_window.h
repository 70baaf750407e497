// The shelf: the window over the library. It reads the novels, shows them
// in a table, and hands every action to the engine: adding (AddNovel),
// the site's rules (SaveSiteRules), the update (UpdateLibrary on a thread
// of its own), removing (RemoveNovel). It reads the library again after
// each change, its own and those of other programs (pagewick-cli).
#ifndef PAGEWICK_SHELF_SHELF_WINDOW_H_
#define PAGEWICK_SHELF_SHELF_WINDOW_H_

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/update_progress.h"
#include "library/library.h"
#include "library/move_novel.h"
#include "shelf/shelf_options.h"
#include "shelf/update_runner.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace pagewick {

class NovelTable;

inline constexpr char kShelfTitle[] = "Pagewick书架";

class ShelfWindow : public QWidget {
 public:
  // Opens the library at options.place; a library that cannot be opened
  // leaves an empty table and says why in the summary line, and is tried
  // again at every poll. Restores the size, position and column widths
  // the last shelf saved.
  explicit ShelfWindow(ShelfOptions options, QWidget* parent = nullptr);
  // Stops a running update (keeping what it stored) and waits for it.
  ~ShelfWindow() override;

  // Reads the library's novels again.
  void Reload();

  // The actions, each a shortcut, most a button, and those on the
  // selection an entry of the table's menu.
  void AddNovelClicked();
  void SiteRulesClicked();
  void UpdateAll();
  void UpdateSelected();
  // 重新下载: asks which chapters, then fetches them again for the
  // selected novels.
  void RefetchSelected();
  void Stop();
  void OpenBook();
  void OpenFolder();
  void RemoveSelected();
  // 迁移…: a new list address for the selected novel; 迁移站点…: a new
  // host for its site and every novel on it. Both keep every stored
  // chapter.
  void MoveSelected();
  void MoveSelectedSite();

  bool updating() const { return runner_->running(); }
  // The novels selected in the table, in the table's order.
  std::vector<Novel> Selected() const;

  // The parts, for tests.
  QTableView* table() const { return view_; }
  NovelTable* model() const { return model_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* summary() const { return summary_; }
  // 重新识别规则: shown after an update found a site whose pages no longer
  // fit its rules; opens 站点规则 on it and runs 自动识别.
  QPushButton* redetectButton() const { return redetect_; }
  QPushButton* button(const QString& objectName) const;
  QAction* action(const QString& objectName) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* MakeAction(const char* name, const char* text, const QKeySequence& key,
                      void (ShelfWindow::*slot)());
  void Poll();
  void Start(std::vector<std::string> names, LibraryRequest request = LibraryRequest());
  void Events(std::vector<ShelfEvent> events);
  void Finished(const LibraryUpdateResult& result);
  void ShowProgress();
  // `whole`: the summary's tooltip, when it says more than `text`.
  void SetSummary(const QString& text, bool failed = false, const QString& whole = QString());
  void Moved(const MoveResult& result);
  void UpdateButtons();
  void SaveSettings();
  void RestoreSettings();

  ShelfOptions options_;
  std::unique_ptr<Library> library_;  // this thread's; the update opens its own
  int64_t dataVersion_ = 0;
  NovelTable* model_;
  QSortFilterProxyModel* proxy_;
  QTableView* view_;
  QProgressBar* progress_;
  QLabel* summary_;
  QPushButton* redetect_;
  std::string changedSite_;  // the site 重新识别规则 opens
  QTimer* poll_;
  std::map<QString, QAction*> actions_;
  std::map<QString, QPushButton*> buttons_;
  UpdateRunner* runner_;

  // The update's novels and how far it has come.
  std::vector<std::string> planned_;
  UpdateProgressModel progressModel_;
  bool closeWhenDone_ = false;
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_SHELF_WINDOW_H_
