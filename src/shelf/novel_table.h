// The shelf's table: one row per followed novel as the library holds it,
// and, while an update runs, how far each novel has come.
#ifndef PAGEWICK_SHELF_NOVEL_TABLE_H_
#define PAGEWICK_SHELF_NOVEL_TABLE_H_

#include <QAbstractTableModel>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "library/library.h"
#include "library/library_update.h"

namespace pagewick {

class NovelTable : public QAbstractTableModel {
 public:
  enum Column {
    kName,      // the name; marked when the last update found new chapters
    kSite,
    kChapters,  // stored of listed
    kFinished,  // 完本 when the site says the novel is finished
    kNew,       // new at the last update
    kShort,     // placeholders / failed
    kUpdated,   // when the last update looked at the novel
    kState,     // this update's progress, or why the last one fell short
    kBook,      // the book's path
    kColumns
  };
  // The value a column sorts by (numbers as numbers, times as seconds).
  static constexpr int kSortRole = Qt::UserRole;

  explicit NovelTable(QObject* parent = nullptr);

  // The library's novels, in its order. Rows of the same novels in the same
  // order are changed in place (a view keeps its selection and scrolling);
  // others reset the table.
  void SetNovels(std::vector<Novel> novels);
  const std::vector<Novel>& novels() const { return novels_; }
  // The row of the novel named `name`, -1 when none.
  int RowOf(const std::string& name) const;

  // Progress of an update, shown in the state column until ClearProgress.
  void SetWaiting(const std::vector<std::string>& names);
  void SetRunning(const std::string& name, size_t done, size_t toFetch);
  void SetFinished(const NovelUpdate& update);
  void ClearProgress();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Progress {
    enum class Phase { kWaiting, kRunning, kFinished } phase = Phase::kWaiting;
    size_t done = 0, toFetch = 0;
    NovelOutcome outcome = NovelOutcome::kNotRun;
    NovelShortfall why;
    std::string unrecordedDetail;  // NovelUpdate's: the library's own text
  };
  QString StateText(const Novel& novel) const;
  void RowChanged(const std::string& name);

  std::vector<Novel> novels_;
  std::map<std::string, Progress> progress_;
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_NOVEL_TABLE_H_
