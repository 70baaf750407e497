// 添加…: a novel joins the library as `pagewick-cli add` adds it. 自动识别
// writes rules found from the list address (as `pagewick-cli suggest`) into
// a file of the user's and checks them. 检查 runs
// the engine's check of the rules against the site and shows its report;
// 添加 is enabled only when that check passed and nothing was changed
// since, and it adds through AddNovel, which checks once more.
#ifndef PAGEWICK_SHELF_ADD_DIALOG_H_
#define PAGEWICK_SHELF_ADD_DIALOG_H_

#include <QDialog>

#include "library/add_novel.h"
#include "shelf/background_job.h"
#include "shelf/shelf_options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pagewick {

class CheckView;

class AddDialog : public QDialog {
 public:
  AddDialog(const ShelfOptions& options, QWidget* parent = nullptr);

  // What the last 添加 stored (outcome kAdded or kReplaced once accepted).
  const AddResult& added() const { return added_; }

  // The parts, for the keyboard and for tests.
  QLineEdit* rulesFile() const { return rulesFile_; }
  QLineEdit* listAddress() const { return listAddress_; }
  QLineEdit* name() const { return name_; }
  QLineEdit* output() const { return output_; }
  QComboBox* format() const { return format_; }
  QComboBox* layout() const { return layout_; }
  QComboBox* convert() const { return convert_; }
  QCheckBox* keepRemoved() const { return keepRemoved_; }
  QPushButton* checkButton() const { return check_; }
  QPushButton* detectButton() const { return detect_; }
  QPushButton* addButton() const { return add_; }
  QLabel* status() const { return status_; }
  CheckView* view() const { return view_; }
  bool busy() const { return job_.running(); }

 protected:
  void reject() override;

 private:
  AddRequest Request(bool checkOnly) const;
  void Run(bool checkOnly);
  void Finished(AddResult result, bool checkOnly);
  void Edited();
  void Detect();
  void ChooseRules();
  void ChooseOutput();

  ShelfOptions options_;
  QLineEdit* rulesFile_;
  QLineEdit* listAddress_;
  QLineEdit* name_;
  QLineEdit* output_;
  QComboBox* format_;
  QComboBox* layout_;
  QComboBox* convert_;
  QCheckBox* keepRemoved_;
  QPushButton* check_;
  QPushButton* detect_;
  QPushButton* add_;
  QPushButton* close_;
  QLabel* status_;
  CheckView* view_;
  AddResult added_;
  BackgroundJob job_{this};
  // The pages 自动识别 fetched, read again by the checks of the rules it
  // wrote until a field is edited.
  std::shared_ptr<PageMemory> pages_;
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_ADD_DIALOG_H_
