/*
 * Builds the form for one site's rules from the key table SerialRuleKeys, so that reading, filling
 * and marking the fields are loops over fields_. Rules() turns the widgets into a SerialRules and
 * SetRules() does the reverse; loading, checking, detecting, saving and exporting all go through
 * this pair. Check and Detect hand copies of the rules to a background job and share job_, so one
 * of them runs at a time; its second callback puts the result into the widgets. The library is
 * opened anew for each use and not kept. Failures while loading a site, saving or exporting become
 * text in the status line.
 */
#include "shelf/site_rules_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/failure.h"
#include "base/text_codec.h"
#include "download/fetch_session.h"
#include "download/page_memory.h"
#include "download/rule_suggestion.h"
#include "library/known_chapters.h"
#include "library/library.h"
#include "library/site_key.h"
#include "library/site_save.h"
#include "rules/kept_rules.h"
#include "settings/pacing_rules.h"
#include "shelf/check_view.h"
#include "shelf/outcome_text.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// The tab a section's keys go on: the book's two small sections share one.
QString TabOf(const char* section) {
  const QString name = QString::fromUtf8(section);
  // formOf compares tabs by the text returned here, so giving both sections one text is what puts
  // their keys on one form.
  if (name == QStringLiteral("分卷") || name == QStringLiteral("书籍")) {
    return QStringLiteral("分卷与书籍");
  }
  return name;
}

// The layout is installed on `page`, which lets the constructor get the page back through
// form->parentWidget(). The growth policy lets the line edits use the full width of the tab.
QFormLayout* Form(QWidget* page) {
  auto* form = new QFormLayout(page);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

}  // namespace

// The order matters: the widgets are made first, then connected, and the site is loaded last,
// because LoadSite and ShowTarget write to encoding_, the fields, status_ and target_.
SiteRulesDialog::SiteRulesDialog(const ShelfOptions& options, const std::string& site,
                                 QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(QStringLiteral("站点规则"));
  setObjectName(QStringLiteral("SiteRulesDialog"));

  // Above the fields: which site, and the novel to try the rules on.
  auto* top = new QFormLayout;
  sites_ = new QComboBox(this);
  // The empty item data marks the new-site entry: LoadSite takes an empty text as the wish for
  // blank rules. The entry has to stay first, since the end of the constructor treats index 0 as
  // "no known site".
  sites_->addItem(QStringLiteral("（新站点）"), QString());
  try {
    Library library(options_.place);
    for (const SiteSummary& summary : library.Sites()) {
      sites_->addItem(FromUtf8(summary.site), FromUtf8(summary.site));
    }
  } catch (const Failure&) {
    // The status line says so when the rules are loaded or saved.
  }
  auto* load = new QPushButton(QStringLiteral("从文件载入(&I)…"), this);
  auto* siteRow = new QHBoxLayout;
  siteRow->addWidget(sites_, 1);
  siteRow->addWidget(load);
  auto* siteLabel = new QLabel(QStringLiteral("站点(&W)："), this);
  // The & in a label makes a shortcut only when the label has a buddy to pass the focus to.
  siteLabel->setBuddy(sites_);
  top->addRow(siteLabel, siteRow);
  listAddress_ = new QLineEdit(this);
  listAddress_->setPlaceholderText(QStringLiteral("https://… 用来试读的目录页"));
  auto* listLabel = new QLabel(QStringLiteral("目录地址(&L)："), this);
  listLabel->setBuddy(listAddress_);
  top->addRow(listLabel, listAddress_);
  name_ = new QLineEdit(this);
  name_->setPlaceholderText(QStringLiteral("导出 setup.ini 时用"));
  auto* nameLabel = new QLabel(QStringLiteral("小说名称(&N)："), this);
  nameLabel->setBuddy(name_);
  top->addRow(nameLabel, name_);
  target_ = new QLabel(this);
  target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addRow(QStringLiteral("保存到："), target_);

  // The fields, a page for each section, every key of the rules on it.
  auto* pages = new QTabWidget(this);
  // Title and form of each tab made so far. formOf makes a page when it meets a title for the
  // first time, so the tabs stand in the order in which SerialRuleKeys first names their sections.
  std::vector<std::pair<QString, QFormLayout*>> forms;
  const auto formOf = [&](const char* section) {
    const QString tab = TabOf(section);
    for (const auto& [name, form] : forms) {
      if (name == tab) return form;
    }
    auto* page = new QWidget(pages);
    forms.emplace_back(tab, Form(page));
    pages->addTab(page, tab);
    return forms.back().second;
  };
  for (const RuleKey& key : SerialRuleKeys()) {
    QFormLayout* form = formOf(key.section);
    QWidget* page = form->parentWidget();
    const QString label = QString::fromUtf8(key.key) + QStringLiteral("：");
    // Holds the address of the key, not a copy, so what SerialRuleKeys returns has to outlive the
    // dialog. At most one of the three widget pointers is set below, and the null ones tell Rules
    // and SetRules what kind of field it is.
    KeyWidget shown{&key, nullptr, nullptr, nullptr, false};
    // The encoding gets no entry in fields_: Rules and SetRules carry it apart, through site.utf8.
    // Item 0 has to stay UTF-8, because both go by the index. The table has to hold such a key, as
    // encoding_ is set nowhere else.
    if (key.kind == RuleKeyKind::kEncoding) {
      encoding_ = new QComboBox(page);
      encoding_->addItems({QStringLiteral("UTF-8"), QStringLiteral("GB2312")});
      form->addRow(label, encoding_);
      continue;
    }
    // The name and the list address belong to a novel: they stand above
    // the tabs, and a blank typed around them is no part of them.
    if (key.role == RuleKeyRole::kNovelName || key.role == RuleKeyRole::kListAddress) {
      // These two keys use the edits made above the tabs, so no row is added here, yet they are
      // read and filled in the same loops as the others.
      shown.edit = key.role == RuleKeyRole::kNovelName ? name_ : listAddress_;
      shown.trimmed = true;
      fields_.push_back(shown);
      continue;
    }
    switch (key.kind) {
      case RuleKeyKind::kText:
      case RuleKeyKind::kPhrases:
        shown.edit = new QLineEdit(page);
        form->addRow(label, shown.edit);
        break;
      case RuleKeyKind::kSwitch:
        shown.box = new QCheckBox(QString::fromUtf8(key.key), page);
        form->addRow(QString(), shown.box);
        break;
      case RuleKeyKind::kNumber:
        shown.spin = new QSpinBox(page);
        // The range comes before the value: a new QSpinBox runs from 0 to 99 and would cut a
        // larger fallback down to 99.
        shown.spin->setRange(static_cast<int>(key.minimum), static_cast<int>(key.maximum));
        shown.spin->setValue(static_cast<int>(key.fallback));
        // Qt shows this text in place of the number while the box stands at its minimum. The value
        // stays the minimum, and that is what Rules writes.
        if (key.minimumIsNoLimit) shown.spin->setSpecialValueText(QStringLiteral("不限"));
        if (key.unit == RuleKeyUnit::kMilliseconds) shown.spin->setSuffix(QStringLiteral(" 毫秒"));
        form->addRow(label, shown.spin);
        break;
      // Not reached, since the encoding left the loop before the switch.
      case RuleKeyKind::kEncoding: break;
    }
    fields_.push_back(shown);
  }

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addLayout(top);
  leftLayout->addWidget(pages, 1);
  view_ = new CheckView(this);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(view_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);

  check_ = new QPushButton(QStringLiteral("检查(&C)"), this);
  detect_ = new QPushButton(QStringLiteral("自动识别(&A)"), this);
  detect_->setToolTip(QStringLiteral("从目录地址的目录页和几章正文找出全部规则，再检查"));
  save_ = new QPushButton(QStringLiteral("保存(&S)"), this);
  export_ = new QPushButton(QStringLiteral("导出 setup.ini(&E)…"), this);
  close_ = new QPushButton(QStringLiteral("关闭"), this);
  // Enter in one of the line edits presses the default button, so it starts a check.
  check_->setDefault(true);
  status_ = new QLabel(this);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(detect_);
  buttons->addWidget(check_);
  buttons->addWidget(save_);
  buttons->addWidget(export_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  resize(1100, 700);

  // `activated` is sent for the user's choice only, not for setCurrentIndex. Save can therefore
  // move the box to another site without the fields being loaded again.
  connect(sites_, &QComboBox::activated, this, [this](int index) {
    LoadSite(ToUtf8(sites_->itemData(index).toString()));
  });
  connect(load, &QPushButton::clicked, this, [this] { LoadFile(); });
  // textChanged is sent for typing and for setText alike, so the target follows the address
  // however it changes. Each change opens the library once, in ShowTarget.
  connect(listAddress_, &QLineEdit::textChanged, this, [this] { ShowTarget(); });
  connect(check_, &QPushButton::clicked, this, [this] { Check(); });
  connect(detect_, &QPushButton::clicked, this, [this] { Detect(); });
  connect(save_, &QPushButton::clicked, this, [this] { Save(); });
  connect(export_, &QPushButton::clicked, this, [this] { ChooseExport(); });
  // Goes through reject, as Escape does, so that a running job is cancelled first.
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });

  // findData gives -1 for a site the library does not list, and 0 is the new-site entry; both
  // leave the dialog on a new site. LoadSite is called outright because setCurrentIndex does not
  // send `activated`.
  const int index = sites_->findData(FromUtf8(site));
  if (!site.empty() && index > 0) {
    sites_->setCurrentIndex(index);
    LoadSite(site);
  } else {
    ShowTarget();
  }
}

// Null for an unknown key, and also for a key shown as a switch or a number.
QLineEdit* SiteRulesDialog::field(const std::string& key) const {
  for (const KeyWidget& f : fields_) {
    if (f.key->key == key) return f.edit;
  }
  return nullptr;
}

// The pacing constants are GBK, while the keys in fields_ are UTF-8, so the name is converted
// before the search.
QSpinBox* SiteRulesDialog::parallel() const { return number(GbkToUtf8(kParallelKey)); }

QSpinBox* SiteRulesDialog::interval() const { return number(GbkToUtf8(kIntervalKey)); }

// The counterpart of field() for spin boxes: a key that exists but has a text line or a switch
// gives null too.
QSpinBox* SiteRulesDialog::number(const std::string& key) const {
  for (const KeyWidget& f : fields_) {
    if (f.key->key == key) return f.spin;
  }
  return nullptr;
}

// Starts from default rules and passes every field through its key's setter as text: a line as
// typed, a switch as kSwitchOn or empty, a number in decimal. encodingText has no widget of its
// own, so it is carried over from the last SetRules; without that a load followed by a save would
// lose it.
SerialRules SiteRulesDialog::Rules() const {
  SerialRules rules;
  rules.site.utf8 = encoding_->currentIndex() == 0;
  rules.encodingText = encodingText_;
  // Markers are kept as typed: a blank at either end can be part of one.
  for (const KeyWidget& f : fields_) {
    if (f.edit != nullptr) {
      f.key->set(rules, ToLossless(f.trimmed ? f.edit->text().trimmed() : f.edit->text()));
    }
    if (f.box != nullptr) f.key->set(rules, f.box->isChecked() ? kSwitchOn : "");
    if (f.spin != nullptr) f.key->set(rules, std::to_string(f.spin->value()));
  }
  return rules;
}

// The inverse of Rules(). It replaces every field, the name and the list address included, so
// whatever was typed before is gone.
void SiteRulesDialog::SetRules(const SerialRules& given) {
  SerialRules rules = given;
  encoding_->setCurrentIndex(rules.site.utf8 ? 0 : 1);
  encodingText_ = rules.encodingText;
  for (const KeyWidget& f : fields_) {
    const std::string value = f.key->get(rules);
    if (f.edit != nullptr) f.edit->setText(FromLossless(value));
    if (f.box != nullptr) f.box->setChecked(value == kSwitchOn);
    // Expects an empty text or a decimal number. setValue keeps to the range of the key, so a
    // stored number above the maximum shows as the maximum, and Rules() then returns that one.
    if (f.spin != nullptr) {
      // A key the rules leave unset shows what a run takes for it.
      f.spin->setValue(static_cast<int>(value.empty() ? f.key->fallback : std::stoll(value)));
    }
  }
  // Needed beside the textChanged connection: setText with the text already there sends no signal,
  // and the target would keep its old text.
  ShowTarget();
}

void SiteRulesDialog::LoadSite(const std::string& site) {
  if (site.empty()) {
    SetRules(SerialRules());
    status_->setText(QStringLiteral("新站点：填好规则和一个目录地址，按“检查”试读。"));
    return;
  }
  // SetRules comes after the two steps that can fail, so on a Failure the fields keep what they
  // held and only the status line changes.
  try {
    Library library(options_.place);
    SiteRulesFound found = library.RulesOfSite(site);
    // The site's own pace, which a file without 节奏 leaves at the defaults.
    found.rules.pacing.parallel = found.pacing.parallel;
    found.rules.pacing.interval = found.pacing.interval;
    SetRules(found.rules);
    status_->setText(found.novel ? QStringLiteral("站点 %1 的规则，用《%2》试读。")
                                       .arg(FromUtf8(site), FromUtf8(found.novel->name))
                                 : QStringLiteral("站点 %1 的规则：没有小说，请填一个目录地址试读。")
                                       .arg(FromUtf8(site)));
  } catch (const Failure& failure) {
    ShowWithDetail(status_, QStringLiteral("读不到站点规则"), FromLossless(failure.message()));
  }
}

// Fills the form only; the library is not written until Save. The list address in the file
// replaces the typed one and decides the site, whatever the site box shows. The file is read in
// full before the first field changes, so one that cannot be read leaves the form alone.
void SiteRulesDialog::LoadFile() {
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("载入规则文件"), FromPath(WindowRulesFile()),
      QStringLiteral("规则文件 (*.ini);;所有文件 (*)"));
  if (file.isEmpty()) return;
  try {
    SetRules(ReadSerialRules(IniFile(ToPath(file))));
  } catch (const Failure& failure) {
    ShowWithDetail(status_, QStringLiteral("读不到 %1").arg(file), FromLossless(failure.message()));
    return;
  }
  status_->setText(QStringLiteral("已载入 %1，保存后成为目录地址所在站点的规则。").arg(file));
}

// Takes the site from the list address and not from the site box, because the address decides
// which site's file the rules belong to. It runs while the address is still being typed, so the
// path can change with each character.
void SiteRulesDialog::ShowTarget() {
  const std::string list = ToLossless(listAddress_->text().trimmed());
  if (list.empty()) {
    target_->setText(QStringLiteral("（填目录地址后确定）"));
    return;
  }
  try {
    Library library(options_.place);
    target_->setText(FromPath(library.SiteFile(SiteOf(list))));
  } catch (const Failure& failure) {
    ShowWithDetail(target_, QStringLiteral("书架打不开"), FromLossless(failure.message()));
  }
}

// Tries the rules as the fields hold them now, saved or not. The snapshot is taken before the job
// starts, so edits made during the run do not reach it.
void SiteRulesDialog::Check() {
  if (job_.running()) return;
  const SerialRules rules = Rules();
  if (rules.site.listAddress.empty()) {
    status_->setText(QStringLiteral("请填一个目录地址，检查要用它试读。"));
    listAddress_->setFocus();
    return;
  }
  // A copy, so the pace in the form holds for this run and options_.fetch stays as it was.
  FetchSettings fetch = options_.fetch;
  KeepPacing(RunPacing({}, rules.pacing, Pacing()), &fetch.policy);
  // The detect button stays enabled, but Detect returns at once while job_ is running.
  check_->setEnabled(false);
  // The button changes its text because reject() cancels a running job instead of closing.
  close_->setText(QStringLiteral("取消"));
  status_->setText(QStringLiteral("正在检查…"));
  view_->ShowLine(QStringLiteral("正在试读目录页和第一章…"));
  struct Outcome {
    RuleCheck check;
    std::string error;  // the session could not be set up (UTF-8)
  };
  // The work captures values and no `this`, so it cannot read a widget while the user goes on
  // editing. What it finds travels back in Outcome.
  job_.Start<Outcome>(
      [rules, fetch](const std::atomic<bool>& cancel) {
        Outcome outcome;
        try {
          FetchSession session(fetch);
          outcome.check = CheckRules(rules, EncodingChoice::kRules, 1, session, cancel);
        } catch (const Failure& failure) {
          outcome.error = ToUtf8(FromLossless(failure.message()));
        }
        return outcome;
      },
      [this](Outcome outcome) {
        check_->setEnabled(true);
        close_->setText(QStringLiteral("关闭"));
        // A text here means a Failure was thrown and `check` holds nothing to show. Rules that
        // merely do not fit the pages come back through `check` with passed() false.
        if (!outcome.error.empty()) {
          ShowWithDetail(status_, QStringLiteral("不能检查：") + FetchSetupText(),
                         FromUtf8(outcome.error));
          view_->ShowLine(QStringLiteral("不能检查"), true);
          return;
        }
        view_->Show(outcome.check);
        status_->setText(outcome.check.passed() ? QStringLiteral("检查通过。")
                                                : QStringLiteral("检查未通过。"));
      });
}

// Finds rules from the pages of the list address, keeps the old ones that still fit, checks the
// result and then fills the form. `before`, the form at the start, serves three times: for
// KeepFittingRules, for the values that are put back afterwards, and as the base that MarkChanges
// compares with.
void SiteRulesDialog::Detect() {
  if (job_.running()) return;
  const SerialRules before = Rules();
  if (before.site.listAddress.empty()) {
    status_->setText(QStringLiteral("请填一个目录地址，自动识别要读它的目录页和几章正文。"));
    listAddress_->setFocus();
    return;
  }
  FetchSettings fetch = options_.fetch;
  KeepPacing(RunPacing({}, before.pacing, Pacing()), &fetch.policy);
  check_->setEnabled(false);
  detect_->setEnabled(false);
  close_->setText(QStringLiteral("取消"));
  status_->setText(QStringLiteral("正在自动识别…"));
  view_->ShowLine(QStringLiteral("正在读目录页和几章正文，找出规则…"));
  struct Outcome {
    Suggestion suggestion;
    RuleCheck check;
    // Stays false when no chapter list was found; `check` then holds only its defaults and is not
    // shown.
    bool checked = false;
    std::string error;  // the session could not be set up (UTF-8)
  };
  const std::string list = before.site.listAddress;
  const LibraryPlace place = options_.place;
  const CleanupRules cleanup = before.book.cleanup;
  job_.Start<Outcome>(
      [list, fetch, place, cleanup, before](const std::atomic<bool>& cancel) {
        Outcome outcome;
        try {
          FetchSession session(fetch);
          // A novel of the library read before: its stored chapters are the
          // story the new markers go around. The check reads the pages
          // fetched already.
          std::optional<Novel> novel;
          try {
            // This Library lasts for the one statement; the Novel is held by value and is used
            // after it is closed.
            novel = Library(place).FindByList(list);
          } catch (const Failure&) {
            // Without the library the pages alone give the rules.
          }
          // Stays empty for a list address the library does not know; SuggestRules then gets an
          // empty KnownText.
          std::optional<KnownChapters> known;
          if (novel) known.emplace(*novel, cleanup);
          PageMemory memory;
          outcome.suggestion =
              SuggestRules(list, session, cancel, {}, &memory, known ? known->Text() : KnownText());
          // The fields that still read the pages as the rules found do stay.
          Suggestion& found = outcome.suggestion;
          // Done before the check, so that the check judges the merged rules, the ones the form
          // will show. `found` refers into the outcome, so the changes arrive there.
          if (found.stop == SuggestionStop::kNone) {
            KeepFittingRules(before, found.listTexts, found.sampled, &found.finding);
          }
          const auto& missing = outcome.suggestion.finding.missing;
          // Only a missing chapter list prevents the check. Other missing rules let it run and are
          // named in the status line afterwards.
          if (outcome.suggestion.stop == SuggestionStop::kNone &&
              std::find(missing.begin(), missing.end(), MissingRule::kChapterList) == missing.end()) {
            outcome.check = CheckRules(outcome.suggestion.finding.rules, EncodingChoice::kRules, 1,
                                       session, cancel, &memory);
            outcome.checked = true;
          }
        } catch (const Failure& failure) {
          outcome.error = ToUtf8(FromLossless(failure.message()));
        }
        return outcome;
      },
      [this, before](Outcome outcome) {
        check_->setEnabled(true);
        detect_->setEnabled(true);
        close_->setText(QStringLiteral("关闭"));
        const Suggestion& suggestion = outcome.suggestion;
        // This return and the one for an unchecked result leave the fields as they were, because
        // SetRules comes after both.
        if (!outcome.error.empty() || suggestion.stop != SuggestionStop::kNone) {
          // True when nothing was thrown and the search stopped by itself: reason and detail then
          // come from the suggestion, otherwise from the Failure.
          const bool setUp = outcome.error.empty();
          const QString why = setUp ? SuggestionStopText(suggestion)
                                    : FetchSetupText();
          ShowWithDetail(status_, QStringLiteral("没有识别：") + why,
                         setUp ? Shown(suggestion.listFailure.detail) : FromUtf8(outcome.error));
          view_->ShowLine(why, true);
          return;
        }
        QStringList missing;
        for (MissingRule rule : suggestion.finding.missing) missing << MissingRuleText(rule);
        if (!outcome.checked) {
          status_->setText(QStringLiteral("没有识别：") + missing.join(QStringLiteral("；")) +
                           QStringLiteral("。请填小说的章节目录页地址。"));
          view_->ShowLine(status_->text(), true);
          return;
        }
        // Every field from the pages; the name the reader typed stays, as does the pace.
        SerialRules rules = suggestion.finding.rules;
        // The address of the form is kept, so a later Save still goes to the site the user named,
        // whatever address the suggestion holds.
        rules.site.listAddress = before.site.listAddress;
        // With an empty name field, the name from the suggestion is taken.
        if (!before.site.novelName.empty()) rules.site.novelName = before.site.novelName;
        rules.pacing = before.pacing;
        SetRules(rules);
        // Has to follow SetRules, since it reads the new values back from the widgets.
        MarkChanges(before);
        view_->Show(outcome.check);
        QString text = outcome.check.passed() ? QStringLiteral("自动识别完成，检查通过。")
                                              : QStringLiteral("自动识别完成，检查未通过。");
        if (!missing.isEmpty()) text += QStringLiteral("未能识别：") + missing.join(QStringLiteral("；")) + QStringLiteral("。");
        status_->setText(text + QStringLiteral("改动的栏目已标出，可修改后保存。"));
      });
}

// Compares key by key, as text. Both sides come from Rules(), so a number the suggestion leaves
// unset compares as the fallback its box shows and not as an empty text. Fields that did not
// change are marked too, with false, which clears the marks of an earlier run.
void SiteRulesDialog::MarkChanges(const SerialRules& before) {
  SerialRules old = before;
  SerialRules now = Rules();
  const auto mark = [](QWidget* widget, bool changed, const QString& was) {
    // markedChanged reads this property, so the name has to be the same there.
    widget->setProperty("autoChanged", changed);
    widget->setStyleSheet(changed ? QStringLiteral("background-color: #fff1b8;") : QString());
    widget->setToolTip(changed ? QStringLiteral("自动识别改动，原为：") + was : QString());
  };
  const auto yesNo = [](bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); };
  for (const KeyWidget& f : fields_) {
    const std::string was = f.key->get(old);
    const bool changed = was != f.key->get(now);
    if (f.edit != nullptr) mark(f.edit, changed, FromLossless(was));
    if (f.box != nullptr) mark(f.box, changed, yesNo(was == kSwitchOn));
    if (f.spin != nullptr) mark(f.spin, changed, FromUtf8(was));
  }
  // The encoding is not in fields_, so the loop above does not reach it.
  mark(encoding_, old.site.utf8 != now.site.utf8,
       old.site.utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB2312"));
  mark(name_, old.site.novelName != now.site.novelName, FromLossless(old.site.novelName));
}

// Answers from the property MarkChanges left on the widget: false for an unknown key, and false
// before the first detection, when the property is not set.
bool SiteRulesDialog::markedChanged(const std::string& key) const {
  for (const KeyWidget& f : fields_) {
    if (f.key->key != key) continue;
    // The casts give the branches a common type; without them the conditional would mix unrelated
    // pointer types.
    const QWidget* widget = f.edit != nullptr ? static_cast<const QWidget*>(f.edit)
                            : f.box != nullptr ? static_cast<const QWidget*>(f.box)
                                               : f.spin;
    return widget != nullptr && widget->property("autoChanged").toBool();
  }
  return false;
}

bool SiteRulesDialog::Save() {
  const SerialRules rules = Rules();
  if (rules.site.listAddress.empty()) {
    status_->setText(QStringLiteral("请填目录地址：它决定规则属于哪个站点。"));
    return false;
  }
  try {
    Library library(options_.place);
    const SiteSaved saved = SaveSiteRules(library, rules, PacingOr(rules.pacing, Pacing()));
    // `created` is asked first, so a new site is reported as new whatever `changed` says.
    QString text = saved.created   ? QStringLiteral("已为新站点 %1 保存规则：%2")
                   : saved.changed ? QStringLiteral("已保存站点 %1 的规则：%2")
                                   : QStringLiteral("站点 %1 的规则没有变化：%2");
    text = text.arg(FromUtf8(saved.site), FromPath(saved.file));
    if (!saved.sharing.empty()) {
      QStringList names;
      for (const std::string& name : saved.sharing) names << FromUtf8(name);
      text += QStringLiteral("。%1 也用这些规则。").arg(names.join(QStringLiteral("、")));
    }
    status_->setText(text);
    // The address can belong to another site than the one selected, even to a new one. The box
    // gets the missing entry and moves to the site that was saved; the fields are not loaded again
    // by this.
    if (sites_->findData(FromUtf8(saved.site)) < 0) {
      sites_->addItem(FromUtf8(saved.site), FromUtf8(saved.site));
    }
    sites_->setCurrentIndex(sites_->findData(FromUtf8(saved.site)));
    return true;
  } catch (const Failure& failure) {
    ShowWithDetail(status_, QStringLiteral("没有保存：站点规则写不了"), FromLossless(failure.message()));
    return false;
  }
}

// Writes the form as it stands. Unlike Save it asks for no list address and does not open the
// library.
bool SiteRulesDialog::ExportTo(const QString& path) {
  try {
    WriteSerialRules(ToPath(path), Rules());
    status_->setText(QStringLiteral("已导出 %1：窗口可以读它。").arg(path));
    return true;
  } catch (const Failure& failure) {
    ShowWithDetail(status_, QStringLiteral("没有导出：文件写不了"), FromLossless(failure.message()));
    return false;
  }
}

void SiteRulesDialog::ChooseExport() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("导出 setup.ini"), FromPath(WindowRulesFile()),
      QStringLiteral("规则文件 (*.ini)"));
  // The path is empty when the file dialog was cancelled. The result of ExportTo can be dropped,
  // as it has already set the status line.
  if (!path.isEmpty()) ExportTo(path);
}

// Escape and the close button arrive here. While a job runs, the call only asks it to stop and the
// dialog stays open, because the job's last callback still uses its widgets; a call after the job
// has ended closes it.
void SiteRulesDialog::reject() {
  if (job_.running()) {
    job_.Cancel();
    return;
  }
  QDialog::reject();
}

}  // namespace pagewick
