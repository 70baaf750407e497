// What the shelf shows, walked widget by widget, over a library whose
// sites fail in the ways sites fail: one down, one whose certificate the
// shelf does not trust, one whose rules changed under stored chapters and
// whose chapter pages were redesigned. Every text the user reads in the
// window, its dialogs, its menu and its notification is Chinese and names
// no option of the companion; the transfer library's English and the
// site's own bytes stay in tooltips and details views.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/add_novel.h"
#include "library/site_save.h"
#include "shelf/add_dialog.h"
#include "shelf/check_view.h"
#include "shelf/novel_table.h"
#include "shelf/shelf_window.h"
#include "shelf/site_rules_dialog.h"
#include "shelf_fixture.h"
#include "base/text_codec.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

struct Shown {
  QString where;
  QString text;
};

void Keep(std::vector<Shown>* shown, const QObject* from, const char* what, const QString& text) {
  if (text.trimmed().isEmpty()) return;
  shown->push_back({QString::fromLatin1(from->metaObject()->className()) + u' ' +
                        from->objectName() + u' ' + QString::fromLatin1(what),
                    text});
}

void KeepModel(std::vector<Shown>* shown, const QAbstractItemView* view) {
  const QAbstractItemModel* model = view->model();
  if (model == nullptr) return;
  for (int column = 0; column < model->columnCount(); ++column) {
    Keep(shown, view, "header", model->headerData(column, Qt::Horizontal).toString());
  }
  for (int row = 0; row < model->rowCount(); ++row) {
    for (int column = 0; column < model->columnCount(); ++column) {
      Keep(shown, view, "cell", model->data(model->index(row, column)).toString());
    }
  }
}

// Every text `top` and the widgets in it show as they stand: titles,
// labels, buttons, group boxes, tabs, list entries, table cells and
// headers, the menus' entries, a progress bar's words and what an empty
// field says it wants. Not shown here: tooltips, the texts the user typed
// or the site sent (a field's value, a details view).
std::vector<Shown> VisibleTexts(QWidget* top) {
  std::vector<Shown> shown;
  QList<QWidget*> widgets = top->findChildren<QWidget*>();
  widgets.prepend(top);
  for (QWidget* w : widgets) {
    if (w->isWindow()) Keep(&shown, w, "title", w->windowTitle());
    if (auto* label = qobject_cast<QLabel*>(w)) Keep(&shown, w, "text", label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) Keep(&shown, w, "text", button->text());
    if (auto* box = qobject_cast<QGroupBox*>(w)) Keep(&shown, w, "title", box->title());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) Keep(&shown, w, "placeholder", edit->placeholderText());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      Keep(&shown, w, "placeholder", edit->placeholderText());
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) Keep(&shown, w, "text", bar->text());
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) Keep(&shown, w, "tab", tabs->tabText(i));
    }
    if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && !combo->isEditable()) {
      for (int i = 0; i < combo->count(); ++i) Keep(&shown, w, "item", combo->itemText(i));
    }
    // A header's model is its table's; a drop-down list's entries are
    // its items.
    if (auto* view = qobject_cast<QAbstractItemView*>(w);
        view != nullptr && qobject_cast<QHeaderView*>(w) == nullptr &&
        !(w->parentWidget() != nullptr && w->parentWidget()->inherits("QComboBoxPrivateContainer"))) {
      KeepModel(&shown, view);
    }
    for (const QAction* action : w->actions()) Keep(&shown, action, "action", action->text());
  }
  return shown;
}

// What in `text` is not the shelf's Chinese: an option, or a word of
// letters. Addresses, hosts, paths and the names of formats and files a
// user knows by those names are not words.
QString Fault(const QString& text) {
  if (text.contains(QStringLiteral("--"))) return QStringLiteral("an option");
  QString rest = text;
  static const QRegularExpression kLeave[] = {
      QRegularExpression(QStringLiteral("https?://\\S+")),
      QRegularExpression(QStringLiteral("\\d+\\.\\d+\\.\\d+\\.\\d+(:\\d+)?")),
      QRegularExpression(QStringLiteral("(^|\\s|：)/\\S+")),
      QRegularExpression(QStringLiteral("\\((&\\w|F\\d+)\\)")),
      QRegularExpression(QStringLiteral("(?<![A-Za-z-])(EPUB|TXT|UTF-8|GBK|GB2312|HTML|OpenCC|"
                                        "setup\\.ini|CA|man pagewick-shelf|Pagewick|F5|Esc|Del|"
                                        "Delete|Ctrl)(?![A-Za-z-])")),
      QRegularExpression(QStringLiteral("\\b\\w+\\.(txt|epub|ini|html)\\b")),
      QRegularExpression(QStringLiteral("\\(\\*\\.\\w+\\)")),
  };
  for (const QRegularExpression& leave : kLeave) rest.remove(leave);
  static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{2,}"));
  const QRegularExpressionMatch word = kWord.match(rest);
  if (word.hasMatch()) return QStringLiteral("the word ") + word.captured();
  return {};
}

// Fails the test once for each text of `shown` that Fault finds fault with.
void ExpectChinese(const std::vector<Shown>& shown, const char* step) {
  for (const Shown& s : shown) {
    const QString fault = Fault(s.text);
    EXPECT_TRUE(fault.isEmpty()) << step << ": " << s.where.toStdString() << ": "
                                 << fault.toStdString() << ": " << s.text.toStdString();
  }
  if (qEnvironmentVariableIsSet("PAGEWICK_SHELF_TEXTS")) {
    for (const Shown& s : shown) {
      std::printf("%s | %s | %s\n", step, qPrintable(s.where), qPrintable(s.text));
    }
  }
}

// The texts of the dialog that `open` shows modally, as it first shows;
// `answer` then ends it (rejecting it when empty).
std::vector<Shown> ModalTexts(const std::function<void()>& open,
                              const std::function<void(QWidget*)>& answer = {}) {
  std::vector<Shown> shown;
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || seen) return;
    seen = true;
    shown = VisibleTexts(modal);
    if (answer) {
      answer(modal);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
  poll.start(20);
  open();
  EXPECT_TRUE(seen) << "no dialog";
  return shown;
}

class ShelfTextsTest : public ShelfFixture {
 protected:
  void SetUp() override {
    ShelfFixture::SetUp();
    // A site of its own CA, which the shelf's fetching does not trust.
    strangerRoot_ = MakeTempFolder();
    stranger_ = std::make_unique<TlsNginx>(strangerRoot_);
    strangerBase_ = stranger_->HttpsUrl("");
    strangerNovel_ = {"丁", "s1", 2, MakeNovelSite(5, 4), 5};
    ServeSiteNovel(strangerRoot_, strangerNovel_.dir, strangerNovel_.novel, strangerNovel_.listed);
  }

  void AddStranger() {
    AddRequest request;
    const std::string folder = MakeTempFolder();
    request.rulesFile = folder + "/setup.ini";
    const SiteRules rules =
        SiteNovelRules(strangerBase_, strangerNovel_.dir, Utf8ToGbk(strangerNovel_.name));
    request.rulesFile = WriteSetupIni(folder, rules);
    strangerIni_ = request.rulesFile;
    request.bookFolder = work_ + "/books";
    FetchSettings trusting = fetch_;
    trusting.http.extraCaFile = stranger_->caFile();
    const std::atomic<bool> cancel{false};
    const AddResult added = AddNovel(Companion(), request, trusting, cancel);
    ASSERT_EQ(added.outcome, AddOutcome::kAdded) << added.why.detail;
  }

  // Site A's rules shape the text anew, and its chapter pages are
  // redesigned: stored chapters keep their old text, new ones do not fit.
  void ChangeSiteA() {
    SiteRulesFound found = Companion().RulesOfSite(sites_[0]);
    found.rules.site.lineBreak = "<br/>";
    SaveSiteRules(Companion(), found.rules, found.pacing);
    Followed redesigned = novels_[0];
    redesigned.listed = 14;
    RedesignBodies(&redesigned.novel, DefaultSiteRules().bodyStart);
    Serve(redesigned);
  }

  std::string strangerRoot_, strangerBase_, strangerIni_;
  std::unique_ptr<TlsNginx> stranger_;
  Followed strangerNovel_;
};

// The view's row of the novel `name`.
void Select(ShelfWindow& shelf, const QString& name) {
  const QAbstractItemModel* view = shelf.table()->model();
  for (int row = 0; row < view->rowCount(); ++row) {
    if (view->data(view->index(row, NovelTable::kName)).toString() == name) {
      shelf.table()->selectRow(row);
      return;
    }
  }
  ADD_FAILURE() << "no row " << name.toStdString();
}

template <typename Dialog>
void PressAndWait(Dialog* dialog, QPushButton* button) {
  if (!button->isEnabled()) return;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, 30000));
}

TEST_F(ShelfTextsTest, EveryTextOfTheShelfOverFailingSitesIsChineseAndNamesNoOption) {
  AddAll();
  AddStranger();
  ShelfOptions options = Options();
  options.fetch.policy.retries = 0;
  {
    ShelfWindow shelf(options);
    QTest::mouseClick(shelf.button(QStringLiteral("updateAll")), Qt::LeftButton);
    ASSERT_TRUE(WaitForUpdate(shelf));
  }
  ChangeSiteA();
  servers_[1].reset();
  options.askRemove = nullptr;  // the shelf's own question

  ShelfWindow shelf(options);
  shelf.show();
  ExpectChinese(VisibleTexts(&shelf), "opened");
  QTest::mouseClick(shelf.button(QStringLiteral("updateAll")), Qt::LeftButton);
  ExpectChinese(VisibleTexts(&shelf), "updating");
  ASSERT_TRUE(WaitForUpdate(shelf));
  ExpectChinese(VisibleTexts(&shelf), "updated");
  ASSERT_EQ(notices_.size(), 2u);
  ExpectChinese({{"notice", notices_[1].first}, {"notice", notices_[1].second}}, "notice");
  for (const char* name : {"甲", "乙", "丙", "丁"}) {
    Select(shelf, QString::fromUtf8(name));
    ExpectChinese(VisibleTexts(&shelf), name);
  }

  // 添加… with the rules of each failing site: 检查 and 自动识别.
  shelf.AddNovelClicked();
  QPointer<AddDialog> add = shelf.findChild<AddDialog*>();
  ASSERT_FALSE(add.isNull());
  ExpectChinese(VisibleTexts(add), "add");
  const struct {
    const char* step;
    std::string rules;
  } adds[] = {
      {"add: site down", SetupIni(novels_[2])},
      {"add: certificate", strangerIni_},
      {"add: redesigned", SetupIni(novels_[0])},
      {"add: no file", work_ + "/none.ini"},
  };
  for (const auto& a : adds) {
    add->rulesFile()->setText(QString::fromStdString(a.rules));
    PressAndWait(add.data(), add->checkButton());
    ExpectChinese(VisibleTexts(add), a.step);
    PressAndWait(add.data(), add->detectButton());
    ExpectChinese(VisibleTexts(add), a.step);
  }
  for (QPushButton* choose : add->findChildren<QPushButton*>()) {
    if (choose->text().startsWith(QStringLiteral("选择"))) {
      // Qt's file dialog: its words, not the file system's entries it lists.
      std::vector<Shown> words = ModalTexts([&] { choose->click(); });
      words.erase(std::remove_if(words.begin(), words.end(),
                                 [](const Shown& s) { return s.where.endsWith(QStringLiteral(" cell")); }),
                  words.end());
      ExpectChinese(words, "add: choose a file");
    }
  }
  add->close();
  // Gone before 站点规则… opens: a search for that dialog finds any dialog.
  add->deleteLater();
  ASSERT_TRUE(WaitFor([&] { return add.isNull(); }));

  // 站点规则… on each site.
  Select(shelf, QStringLiteral("甲"));
  shelf.SiteRulesClicked();
  QPointer<SiteRulesDialog> rules = shelf.findChild<SiteRulesDialog*>();
  ASSERT_FALSE(rules.isNull());
  for (const std::string& site :
       {sites_[0], sites_[1], strangerBase_.substr(std::string("https://").size())}) {
    rules->LoadSite(site);
    const std::string step = "rules: " + site;
    ExpectChinese(VisibleTexts(rules), step.c_str());
    PressAndWait(rules.data(), rules->checkButton());
    ExpectChinese(VisibleTexts(rules), step.c_str());
    PressAndWait(rules.data(), rules->detectButton());
    ExpectChinese(VisibleTexts(rules), step.c_str());
  }
  rules->close();

  // 重新下载… asks which chapters, then fetches them on a redesigned site.
  Select(shelf, QStringLiteral("甲"));
  ExpectChinese(ModalTexts([&] { shelf.RefetchSelected(); },
                           [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); }),
                "refetch asks");
  ASSERT_TRUE(WaitForUpdate(shelf));
  ExpectChinese(VisibleTexts(&shelf), "refetched");

  // 迁移…, 迁移站点… and 删除 ask, and are cancelled.
  Select(shelf, QStringLiteral("丙"));
  ExpectChinese(ModalTexts([&] { shelf.MoveSelected(); }), "move asks");
  ExpectChinese(ModalTexts([&] { shelf.MoveSelectedSite(); }), "move site asks");
  ExpectChinese(VisibleTexts(&shelf), "moves cancelled");
  Select(shelf, QStringLiteral("丁"));
  ExpectChinese(ModalTexts([&] { shelf.RemoveSelected(); }), "remove asks");
  ExpectChinese(VisibleTexts(&shelf), "remove cancelled");
}

}  // namespace
}  // namespace pagewick
