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

#include "base/failure.h"
#include "download/fetch_session.h"
#include "download/rule_suggestion.h"
#include "library/site_key.h"
#include "library/site_save.h"
#include "shelf/check_view.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// The text keys and where SerialRules keeps them; the phrase lists of
// [净化] are texts too, split at "|".
struct KeyField {
  const char* key;
  std::string* (*field)(SerialRules&);
};

const KeyField kTextKeys[] = {
    {"章节补全地址", [](SerialRules& r) { return &r.site.chapterPrefix; }},
    {"列表开始", [](SerialRules& r) { return &r.site.listStart; }},
    {"列表结束", [](SerialRules& r) { return &r.site.listEnd; }},
    {"章节开始", [](SerialRules& r) { return &r.site.chapterStart; }},
    {"章节结束", [](SerialRules& r) { return &r.site.chapterEnd; }},
    {"标题开始", [](SerialRules& r) { return &r.site.titleStart; }},
    {"标题结束", [](SerialRules& r) { return &r.site.titleEnd; }},
    {"正文开始", [](SerialRules& r) { return &r.site.bodyStart; }},
    {"正文结束", [](SerialRules& r) { return &r.site.bodyEnd; }},
    {"换行标记", [](SerialRules& r) { return &r.site.lineBreak; }},
    {"章节下页开始", [](SerialRules& r) { return &r.paging.chapter.start; }},
    {"章节下页结束", [](SerialRules& r) { return &r.paging.chapter.end; }},
    {"列表下页开始", [](SerialRules& r) { return &r.paging.list.start; }},
    {"列表下页结束", [](SerialRules& r) { return &r.paging.list.end; }},
    {"卷名开始", [](SerialRules& r) { return &r.book.volume.start; }},
    {"卷名结束", [](SerialRules& r) { return &r.book.volume.end; }},
    {"作者开始", [](SerialRules& r) { return &r.book.author.start; }},
    {"作者结束", [](SerialRules& r) { return &r.book.author.end; }},
    {"简介开始", [](SerialRules& r) { return &r.book.description.start; }},
    {"简介结束", [](SerialRules& r) { return &r.book.description.end; }},
    {"封面开始", [](SerialRules& r) { return &r.book.cover.start; }},
    {"封面结束", [](SerialRules& r) { return &r.book.cover.end; }},
};

struct PhraseField {
  const char* key;
  std::vector<std::string>* (*field)(SerialRules&);
};

const PhraseField kPhraseKeys[] = {
    {"删除行", [](SerialRules& r) { return &r.book.cleanup.dropLines; }},
    {"删除文字", [](SerialRules& r) { return &r.book.cleanup.dropText; }},
    {"占位文字", [](SerialRules& r) { return &r.book.cleanup.placeholders; }},
};

QString Joined(const std::vector<std::string>& phrases) {
  std::string text;
  for (const std::string& phrase : phrases) text += (text.empty() ? "" : "|") + phrase;
  return FromLossless(text);
}

QFormLayout* Form(QWidget* page) {
  auto* form = new QFormLayout(page);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

}  // namespace

SiteRulesDialog::SiteRulesDialog(const ShelfOptions& options, const std::string& site,
                                 QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(QStringLiteral("站点规则"));
  setObjectName(QStringLiteral("SiteRulesDialog"));

  // Above the fields: which site, and the novel to try the rules on.
  auto* top = new QFormLayout;
  sites_ = new QComboBox(this);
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

  // The fields, a page for each section.
  auto* pages = new QTabWidget(this);
  auto* basic = new QWidget(pages);
  QFormLayout* basicForm = Form(basic);
  encoding_ = new QComboBox(basic);
  encoding_->addItems({QStringLiteral("UTF-8"), QStringLiteral("GB2312")});
  basicForm->addRow(QStringLiteral("网站编码："), encoding_);
  for (const char* key : {"章节补全地址", "列表开始", "列表结束", "章节开始", "章节结束",
                          "标题开始", "标题结束", "正文开始", "正文结束", "换行标记"}) {
    auto* edit = new QLineEdit(basic);
    basicForm->addRow(QString::fromUtf8(key) + QStringLiteral("："), edit);
    fields_.push_back({key, edit});
  }
  pages->addTab(basic, QStringLiteral("配置文件"));
  pages->addTab(FieldsPage({"章节下页开始", "章节下页结束", "列表下页开始", "列表下页结束"}),
                QStringLiteral("分页"));
  QWidget* cleanup = FieldsPage({"删除行", "删除文字", "占位文字"});
  auto* cleanupForm = static_cast<QFormLayout*>(cleanup->layout());
  titlePageCounter_ = new QCheckBox(QStringLiteral("标题去页码"), cleanup);
  dedupe_ = new QCheckBox(QStringLiteral("去重"), cleanup);
  newestFirst_ = new QCheckBox(QStringLiteral("倒序（目录最新的在前）"), cleanup);
  minimumCharacters_ = new QSpinBox(cleanup);
  minimumCharacters_->setRange(0, 1000000000);
  minimumCharacters_->setSpecialValueText(QStringLiteral("不限"));
  cleanupForm->addRow(QString(), titlePageCounter_);
  cleanupForm->addRow(QString(), dedupe_);
  cleanupForm->addRow(QString(), newestFirst_);
  cleanupForm->addRow(QStringLiteral("最少字数："), minimumCharacters_);
  pages->addTab(cleanup, QStringLiteral("净化"));
  pages->addTab(FieldsPage({"卷名开始", "卷名结束", "作者开始", "作者结束", "简介开始",
                            "简介结束", "封面开始", "封面结束"}),
                QStringLiteral("分卷与书籍"));
  auto* pacing = new QWidget(pages);
  QFormLayout* pacingForm = Form(pacing);
  parallel_ = new QSpinBox(pacing);
  parallel_->setRange(1, static_cast<int>(kMaxParallel));
  parallel_->setValue(static_cast<int>(kDefaultParallel));
  interval_ = new QSpinBox(pacing);
  interval_->setRange(0, static_cast<int>(kMaxInterval.count()));
  interval_->setSuffix(QStringLiteral(" 毫秒"));
  interval_->setValue(static_cast<int>(kDefaultInterval.count()));
  pacingForm->addRow(QStringLiteral("同时请求："), parallel_);
  pacingForm->addRow(QStringLiteral("请求间隔："), interval_);
  pages->addTab(pacing, QStringLiteral("节奏"));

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

  connect(sites_, &QComboBox::activated, this, [this](int index) {
    LoadSite(ToUtf8(sites_->itemData(index).toString()));
  });
  connect(load, &QPushButton::clicked, this, [this] { LoadFile(); });
  connect(listAddress_, &QLineEdit::textChanged, this, [this] { ShowTarget(); });
  connect(check_, &QPushButton::clicked, this, [this] { Check(); });
  connect(detect_, &QPushButton::clicked, this, [this] { Detect(); });
  connect(save_, &QPushButton::clicked, this, [this] { Save(); });
  connect(export_, &QPushButton::clicked, this, [this] { ChooseExport(); });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });

  const int index = sites_->findData(FromUtf8(site));
  if (!site.empty() && index > 0) {
    sites_->setCurrentIndex(index);
    LoadSite(site);
  } else {
    ShowTarget();
  }
}

QWidget* SiteRulesDialog::FieldsPage(const std::vector<const char*>& keys) {
  auto* page = new QWidget(this);
  QFormLayout* form = Form(page);
  for (const char* key : keys) {
    auto* edit = new QLineEdit(page);
    form->addRow(QString::fromUtf8(key) + QStringLiteral("："), edit);
    fields_.push_back({key, edit});
  }
  return page;
}

QLineEdit* SiteRulesDialog::field(const std::string& key) const {
  for (const TextField& f : fields_) {
    if (f.key == key) return f.edit;
  }
  return nullptr;
}

SerialRules SiteRulesDialog::Rules() const {
  SerialRules rules;
  rules.site.novelName = ToLossless(name_->text().trimmed());
  rules.site.listAddress = ToLossless(listAddress_->text().trimmed());
  rules.site.utf8 = encoding_->currentIndex() == 0;
  rules.encodingText = encodingText_;
  // Markers are kept as typed: a blank at either end can be part of one.
  for (const KeyField& key : kTextKeys) *key.field(rules) = ToLossless(field(key.key)->text());
  for (const PhraseField& key : kPhraseKeys) {
    *key.field(rules) = SplitPhrases(ToLossless(field(key.key)->text()));
  }
  rules.book.cleanup.titlePageCounter = titlePageCounter_->isChecked();
  rules.book.cleanup.dedupe = dedupe_->isChecked();
  rules.book.cleanup.newestFirst = newestFirst_->isChecked();
  rules.book.cleanup.minimumCharacters = static_cast<size_t>(minimumCharacters_->value());
  rules.pacing.parallel = static_cast<size_t>(parallel_->value());
  rules.pacing.interval = std::chrono::milliseconds(interval_->value());
  return rules;
}

void SiteRulesDialog::SetRules(const SerialRules& given) {
  SerialRules rules = given;
  name_->setText(FromLossless(rules.site.novelName));
  listAddress_->setText(FromLossless(rules.site.listAddress));
  encoding_->setCurrentIndex(rules.site.utf8 ? 0 : 1);
  encodingText_ = rules.encodingText;
  for (const KeyField& key : kTextKeys) field(key.key)->setText(FromLossless(*key.field(rules)));
  for (const PhraseField& key : kPhraseKeys) field(key.key)->setText(Joined(*key.field(rules)));
  titlePageCounter_->setChecked(rules.book.cleanup.titlePageCounter);
  dedupe_->setChecked(rules.book.cleanup.dedupe);
  newestFirst_->setChecked(rules.book.cleanup.newestFirst);
  minimumCharacters_->setValue(static_cast<int>(rules.book.cleanup.minimumCharacters));
  const Pacing pacing = PacingOr(rules.pacing, Pacing());
  parallel_->setValue(static_cast<int>(pacing.parallel));
  interval_->setValue(static_cast<int>(pacing.interval.count()));
  ShowTarget();
}

void SiteRulesDialog::LoadSite(const std::string& site) {
  if (site.empty()) {
    SetRules(SerialRules());
    status_->setText(QStringLiteral("新站点：填好规则和一个目录地址，按“检查”试读。"));
    return;
  }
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
    status_->setText(QStringLiteral("读不到站点规则：") + FromLossless(failure.message()));
  }
}

void SiteRulesDialog::LoadFile() {
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("载入规则文件"), FromPath(WindowRulesFile()),
      QStringLiteral("规则文件 (*.ini);;所有文件 (*)"));
  if (file.isEmpty()) return;
  try {
    SetRules(ReadSerialRules(IniFile(ToPath(file))));
  } catch (const Failure& failure) {
    status_->setText(QStringLiteral("读不到 %1：%2").arg(file, FromLossless(failure.message())));
    return;
  }
  status_->setText(QStringLiteral("已载入 %1，保存后成为目录地址所在站点的规则。").arg(file));
}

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
    target_->setText(FromLossless(failure.message()));
  }
}

void SiteRulesDialog::Check() {
  if (job_.running()) return;
  const SerialRules rules = Rules();
  if (rules.site.listAddress.empty()) {
    status_->setText(QStringLiteral("请填一个目录地址，检查要用它试读。"));
    listAddress_->setFocus();
    return;
  }
  FetchSettings fetch = options_.fetch;
  KeepPacing(RunPacing({}, rules.pacing, Pacing()), &fetch.policy);
  check_->setEnabled(false);
  close_->setText(QStringLiteral("取消"));
  status_->setText(QStringLiteral("正在检查…"));
  view_->ShowLine(QStringLiteral("正在试读目录页和第一章…"));
  struct Outcome {
    RuleCheck check;
    std::string error;  // the session could not be set up (UTF-8)
  };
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
        if (!outcome.error.empty()) {
          status_->setText(QStringLiteral("不能检查：") + FromUtf8(outcome.error));
          view_->ShowLine(FromUtf8(outcome.error), true);
          return;
        }
        view_->Show(outcome.check);
        status_->setText(outcome.check.passed() ? QStringLiteral("检查通过。")
                                                : QStringLiteral("检查未通过。"));
      });
}

// What 自动识别 could not find, in the shelf's words.
static QString MissingText(MissingRule missing) {
  switch (missing) {
    case MissingRule::kChapterList: return QStringLiteral("这一页没有章节目录");
    case MissingRule::kListMarkers: return QStringLiteral("列表开始、列表结束");
    case MissingRule::kLinkMarkers: return QStringLiteral("章节开始、章节结束（链接写法不一）");
    case MissingRule::kChapterPages: return QStringLiteral("没有可比较的章节页");
    case MissingRule::kTitle: return QStringLiteral("标题开始、标题结束");
    case MissingRule::kBody: return QStringLiteral("正文开始、正文结束");
    case MissingRule::kNovelName: return QStringLiteral("小说名称");
  }
  return QString();
}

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
    bool checked = false;
    std::string error;  // the session could not be set up (UTF-8)
  };
  const std::string list = before.site.listAddress;
  job_.Start<Outcome>(
      [list, fetch](const std::atomic<bool>& cancel) {
        Outcome outcome;
        try {
          FetchSession session(fetch);
          outcome.suggestion = SuggestRules(list, session, cancel);
          const auto& missing = outcome.suggestion.finding.missing;
          if (outcome.suggestion.stop == SuggestionStop::kNone &&
              std::find(missing.begin(), missing.end(), MissingRule::kChapterList) == missing.end()) {
            outcome.check =
                CheckRules(outcome.suggestion.finding.rules, EncodingChoice::kRules, 1, session, cancel);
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
        if (!outcome.error.empty() || suggestion.stop != SuggestionStop::kNone) {
          const QString why = !outcome.error.empty() ? FromUtf8(outcome.error)
                              : suggestion.stop == SuggestionStop::kInterrupted
                                  ? QStringLiteral("已取消")
                                  : FromUtf8(suggestion.failure);
          status_->setText(QStringLiteral("没有识别：") + why);
          view_->ShowLine(why, true);
          return;
        }
        QStringList missing;
        for (MissingRule rule : suggestion.finding.missing) missing << MissingText(rule);
        if (!outcome.checked) {
          status_->setText(QStringLiteral("没有识别：") + missing.join(QStringLiteral("；")) +
                           QStringLiteral("。请填小说的章节目录页地址。"));
          view_->ShowLine(status_->text(), true);
          return;
        }
        // Every field from the pages; the name the reader typed stays, as does the pace.
        SerialRules rules = suggestion.finding.rules;
        rules.site.listAddress = before.site.listAddress;
        if (!before.site.novelName.empty()) rules.site.novelName = before.site.novelName;
        rules.pacing = before.pacing;
        SetRules(rules);
        MarkChanges(before);
        view_->Show(outcome.check);
        QString text = outcome.check.passed() ? QStringLiteral("自动识别完成，检查通过。")
                                              : QStringLiteral("自动识别完成，检查未通过。");
        if (!missing.isEmpty()) text += QStringLiteral("未能识别：") + missing.join(QStringLiteral("；")) + QStringLiteral("。");
        status_->setText(text + QStringLiteral("改动的栏目已标出，可修改后保存。"));
      });
}

void SiteRulesDialog::MarkChanges(const SerialRules& before) {
  SerialRules old = before;
  SerialRules now = Rules();
  const auto mark = [](QWidget* widget, bool changed, const QString& was) {
    widget->setProperty("autoChanged", changed);
    widget->setStyleSheet(changed ? QStringLiteral("background-color: #fff1b8;") : QString());
    widget->setToolTip(changed ? QStringLiteral("自动识别改动，原为：") + was : QString());
  };
  for (const KeyField& key : kTextKeys) {
    mark(field(key.key), *key.field(old) != *key.field(now), FromLossless(*key.field(old)));
  }
  for (const PhraseField& key : kPhraseKeys) {
    mark(field(key.key), *key.field(old) != *key.field(now), Joined(*key.field(old)));
  }
  const auto yesNo = [](bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); };
  mark(titlePageCounter_, old.book.cleanup.titlePageCounter != now.book.cleanup.titlePageCounter,
       yesNo(old.book.cleanup.titlePageCounter));
  mark(dedupe_, old.book.cleanup.dedupe != now.book.cleanup.dedupe, yesNo(old.book.cleanup.dedupe));
  mark(newestFirst_, old.book.cleanup.newestFirst != now.book.cleanup.newestFirst,
       yesNo(old.book.cleanup.newestFirst));
  mark(encoding_, old.site.utf8 != now.site.utf8,
       old.site.utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB2312"));
  mark(name_, old.site.novelName != now.site.novelName, FromLossless(old.site.novelName));
}

bool SiteRulesDialog::markedChanged(const std::string& key) const {
  const QLineEdit* edit = field(key);
  return edit != nullptr && edit->property("autoChanged").toBool();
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
    if (sites_->findData(FromUtf8(saved.site)) < 0) {
      sites_->addItem(FromUtf8(saved.site), FromUtf8(saved.site));
    }
    sites_->setCurrentIndex(sites_->findData(FromUtf8(saved.site)));
    return true;
  } catch (const Failure& failure) {
    status_->setText(QStringLiteral("没有保存：") + FromLossless(failure.message()));
    return false;
  }
}

bool SiteRulesDialog::ExportTo(const QString& path) {
  try {
    WriteSerialRules(ToPath(path), Rules());
    status_->setText(QStringLiteral("已导出 %1：窗口可以读它。").arg(path));
    return true;
  } catch (const Failure& failure) {
    status_->setText(QStringLiteral("没有导出：") + FromLossless(failure.message()));
    return false;
  }
}

void SiteRulesDialog::ChooseExport() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("导出 setup.ini"), FromPath(WindowRulesFile()),
      QStringLiteral("规则文件 (*.ini)"));
  if (!path.isEmpty()) ExportTo(path);
}

void SiteRulesDialog::reject() {
  if (job_.running()) {
    job_.Cancel();
    return;
  }
  QDialog::reject();
}

}  // namespace pagewick
