// What a rule check found, shown beside the rules: the verdict, each marker
// found or missing on its page, the list page and the list region's links,
// and the sample chapter as fetched, as the markers cut it, and as [净化]
// cleans it. A view only: the check is the engine's (CheckRules).
#ifndef PAGEWICK_SHELF_CHECK_VIEW_H_
#define PAGEWICK_SHELF_CHECK_VIEW_H_

#include <QWidget>

#include "download/rule_check.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace pagewick {

class CheckView : public QWidget {
 public:
  explicit CheckView(QWidget* parent = nullptr);

  // Shows `check`.
  void Show(const RuleCheck& check);
  // Shows a line in place of a report: the check is running, or could not
  // run (`failed` colours it as a failure).
  void ShowLine(const QString& line, bool failed = false);

  // The parts, for the keyboard and for tests.
  QLabel* verdict() const { return verdict_; }
  QTableWidget* markers() const { return markers_; }
  QPlainTextEdit* listText() const { return list_; }
  QPlainTextEdit* fetchedText() const { return fetched_; }
  QPlainTextEdit* cutText() const { return cut_; }
  QPlainTextEdit* cleanedText() const { return cleaned_; }

 private:
  QLabel* verdict_;
  QTabWidget* tabs_;
  QTableWidget* markers_;
  QPlainTextEdit* list_;
  QLabel* sample_;
  QPlainTextEdit* fetched_;
  QPlainTextEdit* cut_;
  QPlainTextEdit* cleaned_;
};

// Why a check did not pass, in the shelf's words: each marker missing, the
// step it stopped at, an empty title or body. Empty when it passed.
QStringList CheckFailures(const RuleCheck& check);

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_CHECK_VIEW_H_
