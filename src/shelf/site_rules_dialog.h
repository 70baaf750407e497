// 站点规则…: a site's rules in fields, tried over HTTPS as the companion
// tries them (CheckRules) on a list address, found afresh from that list's
// pages on demand (自动识别: SuggestRules, the fields it changed marked), saved as the site's file of
// the library (SaveSiteRules: the file pagewick-cli reads) and, on demand,
// exported as a setup.ini the window reads (WriteSerialRules).
#ifndef PAGEWICK_SHELF_SITE_RULES_DIALOG_H_
#define PAGEWICK_SHELF_SITE_RULES_DIALOG_H_

#include <QDialog>

#include <string>
#include <vector>

#include "download/rule_check.h"
#include "settings/serial_rules.h"
#include "shelf/background_job.h"
#include "shelf/shelf_options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pagewick {

class CheckView;

class SiteRulesDialog : public QDialog {
 public:
  // Opens on `site` (a SiteOf text) when the library knows it, else on a
  // new site with empty rules.
  SiteRulesDialog(const ShelfOptions& options, const std::string& site = "",
                  QWidget* parent = nullptr);

  // The rules the fields describe, with the list address and name above
  // them.
  SerialRules Rules() const;
  // Fills the fields from `rules`.
  void SetRules(const SerialRules& rules);
  // Loads the site's rules and its first novel's list address.
  void LoadSite(const std::string& site);

  // 保存: the site's file. True when saved; the status line says where or
  // why not.
  bool Save();
  // 导出: a setup.ini at `path` the window reads. True when written.
  bool ExportTo(const QString& path);

  // The parts, for the keyboard and for tests.
  QComboBox* sites() const { return sites_; }
  QLineEdit* listAddress() const { return listAddress_; }
  QLineEdit* name() const { return name_; }
  QLineEdit* field(const std::string& key) const;  // a text field by its key, "列表开始"
  QComboBox* encoding() const { return encoding_; }
  QSpinBox* number(const std::string& key) const;  // a number field by its key, "同时请求"
  QSpinBox* parallel() const;  // the site's 同时请求
  QSpinBox* interval() const;  // the site's 请求间隔
  QPushButton* checkButton() const { return check_; }
  QPushButton* detectButton() const { return detect_; }
  // Whether 自动识别 changed the field of `key` ("正文开始") last time.
  bool markedChanged(const std::string& key) const;
  QPushButton* saveButton() const { return save_; }
  QLabel* status() const { return status_; }
  QLabel* target() const { return target_; }
  CheckView* view() const { return view_; }
  bool busy() const { return job_.running(); }

 protected:
  void reject() override;

 private:
  // The widget of a key of SerialRuleKeys: a line, a switch or a number.
  struct KeyWidget {
    const RuleKey* key;
    QLineEdit* edit;
    QCheckBox* box;
    QSpinBox* spin;
    bool trimmed;  // blanks typed at either end are dropped
  };
  void Check();
  void Detect();
  void MarkChanges(const SerialRules& before);
  void ChooseExport();
  void LoadFile();
  void ShowTarget();

  ShelfOptions options_;
  std::string encodingText_;  // 网站编码 as the rules loaded last held it
  QComboBox* sites_;
  QLineEdit* listAddress_;
  QLineEdit* name_;
  QComboBox* encoding_;
  std::vector<KeyWidget> fields_;
  QLabel* target_;
  QLabel* status_;
  QPushButton* check_;
  QPushButton* detect_;
  QPushButton* save_;
  QPushButton* export_;
  QPushButton* close_;
  CheckView* view_;
  BackgroundJob job_{this};
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_SITE_RULES_DIALOG_H_
