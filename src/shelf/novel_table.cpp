/*
 * A flat table model of the library's novels, one row each, with a second layer on top: progress_,
 * which holds by name how the current update run stands. SetWaiting starts that layer afresh,
 * SetRunning and SetFinished move single novels on, and ClearProgress removes it. While a novel
 * has an entry there, its state is told from the entry; without one, from what the novel itself
 * records. Since the layer goes by name and not by row, it outlives a SetNovels that reorders or
 * replaces the rows.
 */
#include "shelf/novel_table.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFont>

#include "shelf/outcome_text.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// Indexed by column number, so the order here has to match the column constants that data()
// switches on.
const char* const kHeaders[NovelTable::kColumns] = {
    "小说名称", "站点", "章节", "完本", "新章节", "占位/失败", "最后更新", "状态", "书籍",
};

// Zero stands for a novel that was never updated; other values are shown in local time.
QString TimeText(int64_t seconds) {
  if (seconds == 0) return QStringLiteral("从未");
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

NovelTable::NovelTable(QObject* parent) : QAbstractTableModel(parent) {}

// When the names are the same and in the same order, only the cells are announced as changed, and
// views keep their selection and scroll position. Otherwise the model is reset, which loses the
// selection: going from A, B to B, A already counts as different.
void NovelTable::SetNovels(std::vector<Novel> novels) {
  bool same = novels.size() == novels_.size();
  for (size_t i = 0; same && i < novels.size(); ++i) same = novels[i].name == novels_[i].name;
  if (!same) {
    beginResetModel();
    novels_ = std::move(novels);
    endResetModel();
    return;
  }
  novels_ = std::move(novels);
  // With no rows, rowCount() - 1 would be -1 and the range would have no valid corner.
  if (!novels_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
  }
}

// Gives the first row with this name, or -1 when the table has none; callers test for that before
// they use it as an index.
int NovelTable::RowOf(const std::string& name) const {
  for (size_t i = 0; i < novels_.size(); ++i) {
    if (novels_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Results of the run before are dropped, also for novels not in names. Announcing the state column
// is enough, because progress shows nowhere else: its text, tool tip and red colour all belong to
// that column.
void NovelTable::SetWaiting(const std::vector<std::string>& names) {
  progress_.clear();
  for (const std::string& name : names) progress_[name] = Progress();
  if (!novels_.empty()) emit dataChanged(index(0, kState), index(rowCount() - 1, kState));
}

void NovelTable::SetRunning(const std::string& name, size_t done, size_t toFetch) {
  // Makes an entry if SetWaiting did not name this novel, so a single update needs no preparation.
  // The same holds in SetFinished.
  Progress& progress = progress_[name];
  progress.phase = Progress::Phase::kRunning;
  progress.done = done;
  progress.toFetch = toFetch;
  RowChanged(name);
}

void NovelTable::SetFinished(const NovelUpdate& update) {
  const std::string& name = update.novel.name;
  Progress& progress = progress_[name];
  progress.phase = Progress::Phase::kFinished;
  progress.outcome = update.outcome;
  progress.why = update.why;
  progress.unrecordedDetail = update.unrecordedDetail;
  // The counts the update recorded, before the library is read again.
  const int row = RowOf(name);
  // A novel that was not run keeps the record its row already had, and only its progress changes.
  if (row >= 0 && update.outcome != NovelOutcome::kNotRun) {
    novels_[static_cast<size_t>(row)] = update.novel;
  }
  // The whole row is announced, as the new record can change the counts, the bold type and the
  // background along with the state.
  if (row >= 0) emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

// From here on the state column tells what the novels record: a row that read “已停止” now shows its
// shortfall, “尚未更新” or “完成”.
void NovelTable::ClearProgress() {
  progress_.clear();
  if (!novels_.empty()) emit dataChanged(index(0, kState), index(rowCount() - 1, kState));
}

void NovelTable::RowChanged(const std::string& name) {
  const int row = RowOf(name);
  if (row >= 0) emit dataChanged(index(row, kState), index(row, kState));
}

// A valid parent is a cell, and cells have no children here; answering 0 keeps the model a table
// and not a tree.
int NovelTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(novels_.size());
}

int NovelTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

// The progress entry is asked first. Waiting and running return at once, for example “正在更新 3/10”
// for done 3 and toFetch 10; a finished one goes on to the second switch, which words its outcome.
QString NovelTable::StateText(const Novel& novel) const {
  const auto found = progress_.find(novel.name);
  if (found != progress_.end()) {
    const Progress& p = found->second;
    switch (p.phase) {
      case Progress::Phase::kWaiting: return QStringLiteral("等待更新");
      case Progress::Phase::kRunning:
        return QStringLiteral("正在更新 %1/%2").arg(p.done).arg(p.toFetch);
      case Progress::Phase::kFinished: break;
    }
    switch (p.outcome) {
      case NovelOutcome::kUpdated: return QStringLiteral("已更新");
      case NovelOutcome::kSomeFailed:
        return QStringLiteral("部分章节失败：") + ShortfallText(p.why);
      case NovelOutcome::kFailed: return QStringLiteral("失败：") + ShortfallText(p.why);
      case NovelOutcome::kInterrupted: return QStringLiteral("已停止");
      case NovelOutcome::kNotRun: return QStringLiteral("未更新");
    }
  }
  // Tested before updated, so a novel whose very first update fell short shows the reason and not
  // “尚未更新”.
  if (novel.shortfall.kind != NovelShortfall::Kind::kNone) {
    return QStringLiteral("上次更新未完成：") + ShortfallText(novel.shortfall);
  }
  if (novel.updated == 0) return QStringLiteral("尚未更新");
  return QStringLiteral("完成");
}

QVariant NovelTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Novel& novel = novels_[static_cast<size_t>(index.row())];
  const bool fresh = novel.newAtLastUpdate > 0;
  const auto progress = progress_.find(novel.name);
  // Follows the same precedence as StateText. A novel that is waiting or running is not marked
  // failed, even if its last update fell short, because its entry hides the old shortfall; an
  // interrupted one is not marked either.
  const bool failed =
      (progress != progress_.end() && progress->second.phase == Progress::Phase::kFinished &&
       (progress->second.outcome == NovelOutcome::kFailed ||
        progress->second.outcome == NovelOutcome::kSomeFailed)) ||
      (progress == progress_.end() && novel.shortfall.kind != NovelShortfall::Kind::kNone);
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kName: return Shown(novel.name);
        case kSite: return Shown(novel.site);
        case kChapters: return QStringLiteral("%1/%2").arg(novel.chapters).arg(novel.listed);
        case kFinished: return novel.finished ? QStringLiteral("完本") : QString();
        case kNew: return fresh ? QStringLiteral("+%1").arg(novel.newAtLastUpdate) : QString();
        case kShort: return QStringLiteral("%1/%2").arg(novel.placeholders).arg(novel.failed);
        case kUpdated: return TimeText(novel.updated);
        case kState: return StateText(novel);
        case kBook: return Shown(novel.output);
      }
      break;
    // Counts and times are handed out as numbers, since as text “10/120” would sort before
    // “9/120”. Placeholders and failures sort by their sum, so 2/1 ranks as 3, and a time of 0
    // puts novels never updated first when sorting up.
    case kSortRole:
      switch (index.column()) {
        case kChapters: return static_cast<qulonglong>(novel.chapters);
        case kNew: return static_cast<qulonglong>(novel.newAtLastUpdate);
        case kShort: return static_cast<qulonglong>(novel.placeholders + novel.failed);
        case kUpdated: return static_cast<qlonglong>(novel.updated);
        default: return data(index, Qt::DisplayRole);
      }
    case Qt::ToolTipRole:
      switch (index.column()) {
        case kName:
          return fresh ? QStringLiteral("上次更新有 %1 个新章节").arg(novel.newAtLastUpdate) : QVariant();
        case kShort:
          return QStringLiteral("占位章节 %1，失败章节 %2").arg(novel.placeholders).arg(novel.failed);
        case kFinished:
          if (!novel.finished) return QVariant();
          // A count equal to the limit already gets the first wording, which says that the novel
          // is skipped. Below it, the tip names the limit instead of the count so far.
          return novel.quietUpdates >= kQuietUpdatesBeforeSkip
                     ? QStringLiteral("站点标明已完本；已连续 %1 次更新没有新章节，“更新全部”跳过它，"
                                      "选中后按“更新所选”仍会更新")
                           .arg(novel.quietUpdates)
                     : QStringLiteral("站点标明已完本；连续 %1 次更新没有新章节后，“更新全部”跳过它")
                           .arg(kQuietUpdatesBeforeSkip);
        case kUpdated:
          return novel.updated != 0 ? FromUtf8(LocalIsoTime(novel.updated)) : QVariant();
        case kState: {
          // The state in words, then the library's or the system's own
          // text behind it.
          QString detail;
          if (progress != progress_.end()) {
            // While the novel waits or runs there is no detail: the recorded shortfall is from an
            // earlier update and would not fit the state shown above it.
            if (progress->second.phase == Progress::Phase::kFinished) {
              detail = ShortfallDetail(progress->second.why);
              const QString unrecorded = Shown(progress->second.unrecordedDetail);
              // The second text is added only if it says something else, and the line break only
              // if there is a first text to part it from.
              if (!unrecorded.isEmpty() && unrecorded != detail) {
                detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + unrecorded;
              }
            }
          } else {
            detail = ShortfallDetail(novel.shortfall);
          }
          const QString state = data(index, Qt::DisplayRole).toString();
          return detail.isEmpty() ? state : state + u'\n' + detail;
        }
        case kBook: return data(index, Qt::DisplayRole);
      }
      break;
    case Qt::FontRole:
      if (fresh && (index.column() == kName || index.column() == kNew)) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      break;
    case Qt::ForegroundRole:
      if (failed && index.column() == kState) return QBrush(QColor(192, 0, 0));
      if (fresh && index.column() == kNew) return QBrush(QColor(0, 128, 0));
      break;
    case Qt::BackgroundRole:
      // Does not ask for the column, so the whole row is tinted when the last update brought new
      // chapters.
      if (fresh) return QBrush(QColor(255, 250, 205));
      break;
    case Qt::TextAlignmentRole:
      if (index.column() == kChapters || index.column() == kNew || index.column() == kShort) {
        // Cast to int because views read this role as a number, not as a flags type.
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
      }
      break;
  }
  // An empty QVariant leaves the role to the view's own default.
  return {};
}

QVariant NovelTable::headerData(int section, Qt::Orientation orientation, int role) const {
  // The bounds are tested before kHeaders is read. Rows get no heading of their own from this
  // model.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  // A first click on any heading sorts up, whatever the last sort was.
  if (role == Qt::InitialSortOrderRole) return static_cast<int>(Qt::AscendingOrder);
  if (role != Qt::DisplayRole) return {};
  return QString::fromUtf8(kHeaders[section]);
}

}  // namespace pagewick
