// The shelf's dialogs against the loopback sites: 添加… refuses rules that
// fail the check and adds with rules that pass, fetching no chapter;
// 站点规则… shows a site's rules, checks them over HTTPS, marks what is
// missing, saves the site's file and exports a setup.ini the window reads;
// 重新下载 asks for every chapter or a range.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "settings/pacing_rules.h"
#include "settings/serial_rules.h"
#include "shelf/add_dialog.h"
#include "shelf/check_view.h"
#include "shelf/novel_table.h"
#include "shelf/refetch_dialog.h"
#include "shelf/shelf_window.h"
#include "shelf/site_rules_dialog.h"
#include "shelf_fixture.h"
#include "support/file_bytes.h"
#include "support/site_layouts.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

// The result column of the marker `key`, "" when the check did not look
// for it.
QString MarkerResult(const CheckView& view, const QString& key) {
  const QTableWidget* table = view.markers();
  for (int row = 0; row < table->rowCount(); ++row) {
    if (table->item(row, 0)->text() == key) return table->item(row, 2)->text();
  }
  return {};
}

class ShelfDialogsTest : public ShelfFixture {
 protected:
  static void Press(QPushButton* button) {
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
};

TEST_F(ShelfDialogsTest, AddIsRefusedOnFailingRulesAndAcceptedOnGoodOnes) {
  ShelfWindow shelf(Options());
  shelf.AddNovelClicked();
  // The dialog deletes itself once it has added.
  QPointer<AddDialog> dialog = shelf.findChild<AddDialog*>();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_FALSE(dialog->addButton()->isEnabled());
  const Followed& jia = novels_[0];

  // No rules file: nothing is asked of any site.
  dialog->rulesFile()->setText(QString::fromStdString(work_ + "/none.ini"));
  Press(dialog->checkButton());
  EXPECT_FALSE(dialog->busy());
  EXPECT_TRUE(dialog->status()->text().startsWith("规则文件不存在"));

  // Rules whose title marker is not on the chapter page.
  dialog->rulesFile()->setText(QString::fromStdString(
      SetupIni(jia, [](SiteRules& rules) { rules.titleStart = "<h9>"; })));
  Press(dialog->checkButton());
  EXPECT_TRUE(dialog->busy());
  ASSERT_TRUE(WaitFor([&] { return !dialog->busy(); }));
  EXPECT_FALSE(dialog->addButton()->isEnabled());
  EXPECT_TRUE(dialog->view()->verdict()->text().startsWith("检查未通过：样章上找不到标题开始"))
      << dialog->view()->verdict()->text().toStdString();
  EXPECT_EQ(MarkerResult(*dialog->view(), "标题开始"), "未找到");
  EXPECT_EQ(MarkerResult(*dialog->view(), "列表开始"), "找到");
  EXPECT_TRUE(dialog->status()->text().contains("没有添加"));
  EXPECT_TRUE(Companion().Novels().empty());

  // Good rules: 添加 once the check passed, and again only after a new
  // check when something changed.
  dialog->rulesFile()->setText(QString::fromStdString(SetupIni(jia)));
  Press(dialog->checkButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog->busy(); }));
  // The sample may hold an entity the cleaning leaves: a note, not a failure.
  EXPECT_TRUE(dialog->view()->verdict()->text().startsWith("检查通过"));
  EXPECT_TRUE(dialog->view()->fetchedText()->toPlainText().contains("<div class=\"cont\">"));
  EXPECT_TRUE(dialog->view()->cutText()->toPlainText().startsWith(
      "【标题】" + QString::fromStdString(GbkToUtf8(jia.novel.chapters[0].title))));
  EXPECT_TRUE(dialog->view()->listText()->toPlainText().contains("章节链接：10 个"));
  ASSERT_TRUE(dialog->addButton()->isEnabled());
  dialog->name()->setFocus();
  // Typed as a keyboard's input method hands it over (QTest types ASCII only).
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("甲本"));
  QApplication::sendEvent(dialog->name(), &typed);
  EXPECT_FALSE(dialog->addButton()->isEnabled());
  dialog->keepRemoved()->setChecked(true);
  Press(dialog->checkButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog->busy(); }));
  Press(dialog->addButton());
  ASSERT_TRUE(WaitFor([&] { return dialog.isNull(); }));
  ASSERT_EQ(Companion().Novels().size(), 1u);
  const Novel added = Companion().Novels().front();
  EXPECT_EQ(added.name, "甲本");
  EXPECT_EQ(added.output, work_ + "/books/甲本.txt");
  EXPECT_TRUE(added.keepRemoved);
  EXPECT_TRUE(WaitFor([&] { return shelf.table()->model()->rowCount() == 1; }));
  EXPECT_TRUE(shelf.summary()->text().startsWith("已添加《甲本》"));
  // Three checks and the add's own asked for the list and the sample, no
  // other chapter.
  const std::vector<TlsNginx::Request> asked = Requests(0);
  EXPECT_EQ(Count(asked, "/a1/index.html"), 4);
  EXPECT_EQ(Count(asked, "/a1/1.html"), 4);
  EXPECT_EQ(asked.size(), 8u);
}

TEST_F(ShelfDialogsTest, TheSiteRulesAreCheckedSavedForTheLibraryAndExportedForTheWindow) {
  AddAll();
  const std::string site = sites_[0];
  SiteRulesDialog dialog(Options(), site);
  EXPECT_EQ(dialog.listAddress()->text().toStdString(), bases_[0] + "/a1/index.html");
  EXPECT_EQ(dialog.field("列表开始")->text(), "<div class=\"booklist\">");
  EXPECT_EQ(dialog.encoding()->currentText(), "GB2312");
  EXPECT_EQ(dialog.target()->text().toStdString(), Companion().SiteFile(site));

  Press(dialog.checkButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_TRUE(dialog.view()->verdict()->text().startsWith("检查通过"));
  for (const char* key : {"列表开始", "列表结束", "标题开始", "标题结束", "正文开始", "正文结束"}) {
    EXPECT_EQ(MarkerResult(*dialog.view(), key), "找到") << key;
  }
  EXPECT_TRUE(dialog.view()->listText()->toPlainText().contains("/a1/10.html"));
  EXPECT_TRUE(dialog.view()->fetchedText()->toPlainText().startsWith("<html>"));

  // A marker that is not there is named; [净化] shows in the cleaned text.
  dialog.field("正文开始")->setText("<div class=\"none\">");
  Press(dialog.checkButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_EQ(MarkerResult(*dialog.view(), "正文开始"), "未找到");
  EXPECT_TRUE(dialog.view()->verdict()->text().startsWith("检查未通过"));
  dialog.field("正文开始")->setText("<div class=\"cont\">");
  dialog.field("删除行")->setText("Hello|没有的行");
  Press(dialog.checkButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_TRUE(dialog.view()->verdict()->text().startsWith("检查通过"));
  EXPECT_TRUE(dialog.view()->cutText()->toPlainText().contains("Hello"));
  EXPECT_FALSE(dialog.view()->cleanedText()->toPlainText().section("【删除的行】", 0, 0)
                   .contains("Hello"));

  // Saved: the file pagewick-cli reads for every novel of the site.
  dialog.interval()->setValue(250);
  ASSERT_TRUE(dialog.Save());
  EXPECT_TRUE(dialog.status()->text().contains("甲、乙 也用这些规则")) 
      << dialog.status()->text().toStdString();
  const SerialRules saved = Companion().RulesOf(*Companion().Find("乙"));
  EXPECT_EQ(saved.book.cleanup.dropLines,
            (std::vector<std::string>{"Hello", Utf8ToGbk("没有的行")}));
  EXPECT_EQ(saved.site.listAddress, Companion().Find("乙")->listAddress);
  EXPECT_EQ(Companion().PacingOf(site).interval, std::chrono::milliseconds(250));

  // Exported: a setup.ini with the novel's name and list for the window.
  dialog.name()->setText("甲");
  const std::string exported = MakeTempFolder() + "/setup.ini";
  ASSERT_TRUE(dialog.ExportTo(QString::fromStdString(exported)));
  const SerialRules window = ReadSerialRules(IniFile(exported));
  EXPECT_TRUE(window.missingKeys.empty());
  EXPECT_EQ(window.site.novelName, Utf8ToGbk("甲"));
  EXPECT_EQ(window.site.listAddress, bases_[0] + "/a1/index.html");
  EXPECT_FALSE(window.site.utf8);
  EXPECT_EQ(window.book.cleanup.dropLines, saved.book.cleanup.dropLines);

  // A new site: its file is named by the list address.
  SiteRulesDialog fresh(Options());
  EXPECT_EQ(fresh.sites()->currentIndex(), 0);
  EXPECT_EQ(fresh.field("列表开始")->text(), "");
  fresh.SetRules(ReadSerialRules(IniFile(exported)));
  fresh.listAddress()->setText("https://new.example/1/");
  ASSERT_TRUE(fresh.Save());
  EXPECT_TRUE(fresh.status()->text().startsWith("已为新站点 new.example 保存规则"));
  EXPECT_EQ(Companion().RulesOfSite("new.example").rules.site.listStart, "<div class=\"booklist\">");
}

// The answer of 重新下载's dialog to a user who picks `range` (0: every
// chapter) and presses `accept` (else 取消).
TEST(RefetchDialogTest, EveryChapterOrARangeWithinTheList) {
  struct {
    const char* name;
    int from, to;  // 0: every chapter
    bool accept;
    bool asked;
    size_t first, last;
  } cases[] = {
      {"every chapter", 0, 0, true, true, 1, 0},
      {"a range", 3, 7, true, true, 3, 7},
      {"to before from follows from", 9, 4, true, true, 4, 4},
      {"past the list is the list's end", 5, 999, true, true, 5, 12},
      {"cancelled", 3, 7, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      if (c.from > 0) {
        dialog->findChild<QRadioButton*>("range")->setChecked(true);
        dialog->findChild<QSpinBox*>("from")->setValue(c.from);
        dialog->findChild<QSpinBox*>("to")->setValue(c.to);
      }
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == (c.accept ? "重新下载" : "取消")) button->click();
      }
    });
    LibraryRequest request;
    EXPECT_EQ(AskRefetch(nullptr, "甲", 12, &request), c.asked);
    EXPECT_EQ(request.refetchFirst, c.first);
    EXPECT_EQ(request.refetchLast, c.last);
  }
}

// 自动识别 fills every field from the list's pages, marks those it changed
// and shows the check; a page with no list of chapters changes nothing.
TEST_F(ShelfDialogsTest, DetectFillsTheFieldsFromTheListAddressAndMarksWhatChanged) {
  const SiteLayout layout = SiteLayouts(bases_[0])[0];
  for (const auto& [path, bytes] : layout.files) {
    std::system(("mkdir -p '" + roots_[0] + path.substr(0, path.rfind('/')) + "'").c_str());
    WriteFileBytes(roots_[0] + path, bytes);
  }
  std::system(("mkdir -p '" + roots_[0] + "/home'").c_str());
  WriteFileBytes(roots_[0] + "/home/index.html", HomePage());

  SiteRulesDialog dialog(Options());
  dialog.field("换行标记")->setText("<br />");
  dialog.listAddress()->setText(QString::fromStdString(bases_[0] + "/home/"));
  Press(dialog.detectButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_TRUE(dialog.status()->text().contains("这一页没有章节目录")) << dialog.status()->text().toStdString();
  EXPECT_EQ(dialog.field("列表开始")->text(), "");
  // A list page the site does not have is said in the shelf's words.
  dialog.listAddress()->setText(QString::fromStdString(bases_[0] + "/gone/"));
  Press(dialog.detectButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_EQ(dialog.status()->text(), "没有识别：目录页读不到：站点回应 HTTP 404");
  EXPECT_EQ(dialog.field("列表开始")->text(), "");

  dialog.listAddress()->setText(QString::fromStdString(bases_[0] + layout.listPath));
  Press(dialog.detectButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_TRUE(dialog.view()->verdict()->text().startsWith("检查通过"))
      << dialog.status()->text().toStdString();
  EXPECT_TRUE(dialog.status()->text().startsWith("自动识别完成，检查通过。"));
  EXPECT_EQ(dialog.name()->text(), "山河旧梦");
  EXPECT_EQ(dialog.encoding()->currentText(), "GB2312");
  struct {
    const char* key;
    const char* value;
    bool marked;
  } fields[] = {
      {"列表开始", "<dl>", true},       {"章节开始", "href=\"", true},
      {"正文开始", "<div id=\"content\">", true}, {"换行标记", "<br />", false},
      {"卷名开始", "", false},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(dialog.field(f.key)->text(), QString::fromUtf8(f.value)) << f.key;
    EXPECT_EQ(dialog.markedChanged(f.key), f.marked) << f.key;
  }
  // Saved as the site's file, as typed rules are.
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(Companion().RulesOfSite(sites_[0]).rules.site.bodyStart, "<div id=\"content\">");
}

// Links written in more than one form: 自动识别 fills the link markers with
// a pattern and 地址分组 with its group, marked as changed, and the check
// reads the links through it.
TEST_F(ShelfDialogsTest, DetectFillsTheAddressGroupForLinksOfSeveralForms) {
  const SiteLayout layout = SiteLayouts(bases_[0])[4];
  ASSERT_EQ(layout.name, "ul_gbk_mixed_quotes");
  for (const auto& [path, bytes] : layout.files) {
    std::system(("mkdir -p '" + roots_[0] + path.substr(0, path.rfind('/')) + "'").c_str());
    WriteFileBytes(roots_[0] + path, bytes);
  }
  SiteRulesDialog dialog(Options());
  dialog.listAddress()->setText(QString::fromStdString(bases_[0] + layout.listPath));
  Press(dialog.detectButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_TRUE(dialog.view()->verdict()->text().startsWith("检查通过"))
      << dialog.status()->text().toStdString();
  EXPECT_TRUE(dialog.field("章节开始")->text().startsWith("href=[\"']?(?:https?:)?(?://"))
      << dialog.field("章节开始")->text().toStdString();
  EXPECT_EQ(dialog.field("章节结束")->text(), ")[ \"']");
  ASSERT_NE(dialog.number("地址分组"), nullptr);
  EXPECT_EQ(dialog.number("地址分组")->value(), 1);
  EXPECT_TRUE(dialog.markedChanged("地址分组"));
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(Companion().RulesOfSite(sites_[0]).rules.book.cleanup.addressGroup, 1u);
}

// 自动识别 in 添加…: the rules found go into a file of their own, are
// checked, and the novel is added with them.
TEST_F(ShelfDialogsTest, AddDetectsTheRulesOfANewNovelAndAddsItWithThem) {
  const SiteLayout layout = SiteLayouts(bases_[1])[3];
  for (const auto& [path, bytes] : layout.files) {
    std::system(("mkdir -p '" + roots_[1] + path.substr(0, path.rfind('/')) + "'").c_str());
    WriteFileBytes(roots_[1] + path, bytes);
  }
  AddDialog dialog(Options());
  dialog.listAddress()->setText(QString::fromStdString(bases_[1] + "/gone/"));
  Press(dialog.detectButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_EQ(dialog.status()->text(), "没有识别：目录页读不到：站点回应 HTTP 404");
  dialog.listAddress()->setText(QString::fromStdString(bases_[1] + layout.listPath));
  Requests(1);
  Press(dialog.detectButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  EXPECT_EQ(dialog.status()->text(), "检查通过：可以添加《灯下集》。");
  // The list page and six chapters, each once: the check read them again
  // from what 自动识别 fetched.
  const std::vector<TlsNginx::Request> asked = Requests(1);
  EXPECT_EQ(asked.size(), 7u);
  EXPECT_EQ(Count(asked, layout.listPath), 7);
  // A site the library does not know yet is read at a suggestion's pace,
  // never at the transport's several pages at once: the requests of
  // 自动识别, up to the check that follows it.
  std::vector<double> starts;
  for (const TlsNginx::Request& r : asked) {
    if (!starts.empty() && r.uri == asked.front().uri) break;
    starts.push_back(r.start);
  }
  ASSERT_GE(starts.size(), 3u);
  std::sort(starts.begin(), starts.end());
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], kSuggestionInterval.count() - 5.0) << i;
  }
  EXPECT_TRUE(dialog.rulesFile()->text().endsWith("/suggested/灯下集.ini"));
  EXPECT_TRUE(dialog.rulesFile()->property("autoChanged").toBool());
  EXPECT_EQ(dialog.name()->text(), "灯下集");
  ASSERT_TRUE(dialog.addButton()->isEnabled());
  Press(dialog.addButton());
  ASSERT_TRUE(WaitFor([&] { return !dialog.busy(); }));
  // Nothing was edited since: adding checks those pages once more.
  EXPECT_EQ(Requests(1).size(), 0u);
  const std::optional<Novel> added = Companion().Find("灯下集");
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(Companion().RulesOf(*added).book.volume.start, "<h2 class=\"vt\">");
}

// The editor walks the rules' key table: every key settings knows is on
// it and comes back as it went in, so a key added to settings needs no
// change here.
TEST_F(ShelfDialogsTest, TheSiteRulesEditorHoldsEveryKeyOfTheRules) {
  SiteRulesDialog dialog(Options(), "");
  SerialRules rules;
  int n = 0;
  for (const RuleKey& key : SerialRuleKeys()) {
    ++n;
    switch (key.kind) {
      case RuleKeyKind::kText:
        key.set(rules, Utf8ToLosslessGbk("<m" + std::to_string(n) + " 字>"));
        break;
      case RuleKeyKind::kPhrases:
        key.set(rules, Utf8ToLosslessGbk("甲" + std::to_string(n) + "|乙"));
        break;
      case RuleKeyKind::kSwitch: key.set(rules, "1"); break;
      case RuleKeyKind::kNumber: key.set(rules, std::to_string(key.minimum + 1)); break;
      case RuleKeyKind::kEncoding: key.set(rules, "gb2312"); break;
    }
  }
  dialog.SetRules(rules);
  const SerialRules back = dialog.Rules();
  for (const RuleKey& key : SerialRuleKeys()) {
    SCOPED_TRACE(key.key);
    EXPECT_FALSE(key.get(rules).empty());
    EXPECT_EQ(key.get(back), key.get(rules));
    // What the table says of a key is how the editor shows it.
    if (key.kind == RuleKeyKind::kNumber) {
      ASSERT_NE(dialog.number(key.key), nullptr);
      EXPECT_EQ(dialog.number(key.key)->suffix(),
                key.unit == RuleKeyUnit::kMilliseconds ? " 毫秒" : "");
      EXPECT_EQ(dialog.number(key.key)->specialValueText(), key.minimumIsNoLimit ? "不限" : "");
    }
    if (key.role == RuleKeyRole::kNovelName) {
      EXPECT_EQ(dialog.field(key.key), dialog.name());
    }
    if (key.role == RuleKeyRole::kListAddress) {
      EXPECT_EQ(dialog.field(key.key), dialog.listAddress());
    }
  }
}

}  // namespace
}  // namespace pagewick
