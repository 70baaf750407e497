// The shelf over a library on two loopback sites: its table tells what
// `pagewick-cli list --json` tells and follows the companion's changes; an
// update from its buttons fills the rows and writes the books that the
// engine writes, with exactly the new chapters fetched; 停止 keeps what was
// stored; a failed site shows in its rows and the summary; open, remove,
// and what the shelf remembers.
#include "shelf/shelf_window.h"

#include <QComboBox>
#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <regex>

#include "cli/commands.h"
#include "library/remove_novel.h"
#include "library/update_lock.h"
#include "shelf/novel_table.h"
#include "shelf/outcome_text.h"
#include "shelf/site_rules_dialog.h"
#include "shelf_fixture.h"
#include "store/chapter_store.h"
#include "wrap/zip_archive.h"
#include "support/file_bytes.h"
#include "support/site_novels.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// What a companion's command printed on stdout.
std::string Printed(const std::function<int(std::FILE* out, std::FILE* err)>& command) {
  // The command writes to temporary files, which vanish when closed. What went to `err` and the
  // exit code are dropped, so a failed command shows only through the text it left on `out`.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  command(out, err);
  std::string text;
  std::rewind(out);
  // `c` stays an int until it has been compared: as a char, a byte 0xFF could be taken for EOF.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  std::fclose(err);
  return text;
}

// Reads through the view's own model, so `row` counts the rows in the order now shown. A row
// number kept across a sort, a removal or an addition may point at another novel; look it up again
// with ViewRow.
QString Cell(const ShelfWindow& shelf, int row, int column) {
  const QAbstractItemModel* view = shelf.table()->model();
  return view->data(view->index(row, column)).toString();
}

// The table's row of a novel, as the view shows it.
int ViewRow(const ShelfWindow& shelf, const std::string& name) {
  const QAbstractItemModel* view = shelf.table()->model();
  for (int row = 0; row < view->rowCount(); ++row) {
    if (Cell(shelf, row, NovelTable::kName) == QString::fromStdString(name)) return row;
  }
  // The tests also use -1 as an answer: a novel the companion removed is gone from the table once
  // this returns it.
  return -1;
}

void Select(ShelfWindow& shelf, const std::string& name) {
  // Replaces the selection rather than adding to it. For a name not in the table the row is -1,
  // which selectRow ignores, so the earlier selection stays.
  shelf.table()->selectRow(ViewRow(shelf, name));
}

// A click on a disabled button does nothing, and the test would then fail much later and far from
// the cause, so the button is checked first. A failed ASSERT leaves this helper, not the test that
// called it.
void Click(ShelfWindow& shelf, const char* button) {
  QPushButton* b = shelf.button(QString::fromUtf8(button));
  ASSERT_NE(b, nullptr) << button;
  ASSERT_TRUE(b->isEnabled()) << button;
  QTest::mouseClick(b, Qt::LeftButton);
}

class ShelfWindowTest : public ShelfFixture {};

TEST_F(ShelfWindowTest, TheTableShowsWhatListJsonShowsAndFollowsTheCompanion) {
  AddAll();
  // Different pasts: two updated once, 甲 then with two new chapters and
  // one that fails, 丙 never.
  {
    ShelfWindow shelf(Options());
    Select(shelf, "甲");
    // Select() would drop 甲 again, so 乙 is added to the selection through the selection model;
    // Rows widens the one index to its whole row.
    shelf.table()->selectionModel()->select(
        shelf.table()->model()->index(ViewRow(shelf, "乙"), 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Click(shelf, "update");
    ASSERT_TRUE(WaitForUpdate(shelf));
  }
  // 甲 goes from 10 listed chapters to 13. Page 12 is deleted after Serve has put it there, so the
  // next update stores 11 and 13 and fails on 12: 12 of 13 stored, 2 new, 1 failed.
  novels_[0].listed = 13;
  Serve(novels_[0]);
  ::remove((roots_[0] + "/a1/12.html").c_str());
  ShelfWindow shelf(Options());
  Select(shelf, "甲");
  Click(shelf, "update");
  ASSERT_TRUE(WaitForUpdate(shelf));

  // RunList runs in this process and so finds the library through the same XDG folders as the
  // shelf. The comparison goes by position: before any heading is clicked, the table's row i has
  // to be the list's entry i.
  const nlohmann::json list = nlohmann::json::parse(Printed([](std::FILE* out, std::FILE* err) {
    CliOptions options;
    options.json = true;
    return RunList(options, out, err);
  }));
  ASSERT_EQ(list.size(), 3u);
  ASSERT_EQ(shelf.table()->model()->rowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    const nlohmann::json& novel = list[static_cast<size_t>(row)];
    SCOPED_TRACE(novel.dump());
    EXPECT_EQ(Cell(shelf, row, NovelTable::kName).toStdString(), novel["name"]);
    EXPECT_EQ(Cell(shelf, row, NovelTable::kSite).toStdString(), novel["site"]);
    EXPECT_EQ(Cell(shelf, row, NovelTable::kChapters).toStdString(),
              std::to_string(novel["chapters"].get<int>()) + "/" +
                  std::to_string(novel["listed"].get<int>()));
    // Without new chapters the cell is empty; it never reads "+0".
    const int fresh = novel["new"];
    EXPECT_EQ(Cell(shelf, row, NovelTable::kNew).toStdString(),
              fresh > 0 ? "+" + std::to_string(fresh) : "");
    EXPECT_EQ(Cell(shelf, row, NovelTable::kShort).toStdString(),
              std::to_string(novel["placeholders"].get<int>()) + "/" +
                  std::to_string(novel["failed"].get<int>()));
    // A null time means the novel was never updated. Otherwise the shelf shows the first 19
    // characters of the companion's time, the date through the seconds, with a blank in place of
    // the separator at index 10.
    std::string updated = "从未";
    if (!novel["updated"].is_null()) {
      updated = novel["updated"].get<std::string>().substr(0, 19);
      updated[10] = ' ';
    }
    EXPECT_EQ(Cell(shelf, row, NovelTable::kUpdated).toStdString(), updated);
    // Each front end words the last shortfall in its own words: the
    // companion in English, the shelf in Chinese, whose tooltip adds only
    // the library's own text when there is one.
    const std::string error = novel["error"];
    const QAbstractItemModel* model = shelf.table()->model();
    const QString tip =
        model->data(model->index(row, NovelTable::kState), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(Cell(shelf, row, NovelTable::kState))) << tip.toStdString();
    if (novel["name"] == "甲") {
      EXPECT_EQ(error, "1 chapter failed (12)");
      EXPECT_EQ(Cell(shelf, row, NovelTable::kState).toStdString(),
                "部分章节失败：1 个章节失败（第 12 章）");
      EXPECT_EQ(tip, Cell(shelf, row, NovelTable::kState));
    } else {
      EXPECT_EQ(error, "");
    }
    EXPECT_EQ(Cell(shelf, row, NovelTable::kBook).toStdString(), novel["output"]);
    EXPECT_EQ(Cell(shelf, row, NovelTable::kFinished), novel["finished"] ? "完本" : "");
  }
  // The loop compares two readers of one library, which could be wrong in the same way. These
  // fixed values tie the row to what was done to 甲 above.
  EXPECT_EQ(Cell(shelf, 0, NovelTable::kChapters), "12/13");
  EXPECT_EQ(Cell(shelf, 0, NovelTable::kNew), "+2");
  EXPECT_EQ(Cell(shelf, 0, NovelTable::kShort), "0/1");
  EXPECT_TRUE(Cell(shelf, 0, NovelTable::kState).startsWith("部分章节失败")) << Cell(shelf, 0, 6).toStdString();
  EXPECT_EQ(Cell(shelf, 2, NovelTable::kUpdated), "从未");
  // The novels with new chapters are marked; a click on a heading sorts.
  const QAbstractItemModel* view = shelf.table()->model();
  EXPECT_TRUE(view->data(view->index(0, NovelTable::kName), Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(view->data(view->index(2, NovelTable::kName), Qt::FontRole).value<QFont>().bold());
  shelf.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
  // The click lands 5 pixels inside the left edge of the chapters heading. Its position is asked
  // of the header, since the column widths are not fixed here, and the window has to be on screen
  // for the layout to be settled.
  QTest::mouseClick(shelf.table()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                    QPoint(shelf.table()->horizontalHeader()->sectionViewportPosition(
                               NovelTable::kChapters) + 5, 5));
  // The order is by number and not by text: the cells are 0/0, 6/6 and 12/13, and sorted as text
  // 12/13 would stand before 6/6 and put 甲 in the middle.
  EXPECT_EQ(Cell(shelf, 0, NovelTable::kName), "丙");  // 0/0 chapters first
  EXPECT_EQ(Cell(shelf, 2, NovelTable::kName), "甲");

  // What the companion does meanwhile reaches the table: a novel removed,
  // one added with `pagewick-cli add`.
  const std::string rules = SetupIni({"丁", "a3", 0, MakeNovelSite(3, 9), 3});
  // The new novel's pages go onto site 0 before the command adds it, beside those of 甲 and 乙.
  ServeSiteNovel(roots_[0], "a3", MakeNovelSite(3, 9), 3);
  CliOptions add;
  add.rulesFile = rules;
  add.fetch = fetch_;
  add.outputFile = work_ + "/books/丁.txt";
  const std::atomic<bool> interrupted{false};
  Printed([&](std::FILE* out, std::FILE* err) { return RunAdd(add, interrupted, out, err); });
  Companion().Remove("乙");
  // Both changes are awaited together, as the shelf may pick them up in one poll or in two.
  // Options() polls every 100 ms, so five seconds leave ample room. One novel went and one came,
  // which keeps the count at 3.
  EXPECT_TRUE(WaitFor([&] { return ViewRow(shelf, "丁") >= 0 && ViewRow(shelf, "乙") < 0; }, 5));
  EXPECT_EQ(shelf.table()->model()->rowCount(), 3);
}

TEST_F(ShelfWindowTest, AnUpdateFillsTheRowsAndWritesTheBooksWithOnlyTheNewChapters) {
  // The 60 ms between requests keep the update running long enough for the wait below to catch a
  // row in its running state; without a pause it could be over before the first look.
  AddAll(Pacing{2, milliseconds(60)});
  ShelfWindow shelf(Options());
  ASSERT_FALSE(shelf.button("stop")->isEnabled());
  Click(shelf, "updateAll");
  // Checked without waiting: the update counts as running, and the buttons have changed over, by
  // the time the click returns.
  EXPECT_TRUE(shelf.updating());
  EXPECT_TRUE(shelf.button("stop")->isEnabled());
  EXPECT_FALSE(shelf.button("updateAll")->isEnabled());
  // Each row tells how far its novel has come while it runs.
  EXPECT_TRUE(WaitFor([&] {
    for (int row = 0; row < 3; ++row) {
      if (Cell(shelf, row, NovelTable::kState).startsWith("正在更新")) return true;
    }
    return false;
  }));
  ASSERT_TRUE(WaitForUpdate(shelf));
  const std::vector<TlsNginx::Request> a = Requests(0), b = Requests(1);
  // One list page for each of the three novels, then 10, 6 and 8 chapters: 27 requests in all. A
  // page fetched twice or a needless retry would raise the sum.
  EXPECT_EQ(a.size() + b.size(), 3u + 10 + 6 + 8);
  for (const Followed& f : novels_) {
    SCOPED_TRACE(f.name);
    const int row = ViewRow(shelf, f.name);
    EXPECT_EQ(Cell(shelf, row, NovelTable::kChapters).toStdString(),
              std::to_string(f.listed) + "/" + std::to_string(f.listed));
    // Nothing was stored before, so the whole of each novel counts as new.
    EXPECT_EQ(Cell(shelf, row, NovelTable::kNew).toStdString(), "+" + std::to_string(f.listed));
    EXPECT_EQ(Cell(shelf, row, NovelTable::kState), "已更新");
    EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, f.listed));
  }
  EXPECT_EQ(shelf.summary()->text(), "3 部小说中有 3 部有新章节：甲 +10，乙 +6，丙 +8");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].first, "Pagewick书架");
  // The notification carries the summary's words unchanged, and there is one for the whole update,
  // not one for each novel.
  EXPECT_EQ(notices_[0].second, shelf.summary()->text());
  EXPECT_EQ(shelf.progress()->value(), shelf.progress()->maximum());
  EXPECT_FALSE(shelf.button("stop")->isEnabled());

  // The selected novel alone, its new chapters alone.
  novels_[0].listed += 2;
  // 丙 gets a new chapter as well, though it is not selected. That its row stays at 8/8 and its
  // server is asked nothing shows that the update kept to the selection.
  novels_[2].listed += 1;
  Serve(novels_[0]);
  Serve(novels_[2]);
  Select(shelf, "甲");
  Click(shelf, "update");
  ASSERT_TRUE(WaitForUpdate(shelf));
  const std::vector<TlsNginx::Request> again = Requests(0);
  EXPECT_EQ(Count(again, "/a1/index.html"), 1);
  // The list page and chapters 11 and 12. 乙 is on the same server, so this count also shows that
  // it was left alone.
  EXPECT_EQ(again.size(), 3u);
  EXPECT_TRUE(Requests(1).empty());
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "甲"), NovelTable::kNew), "+2");
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "丙"), NovelTable::kChapters), "8/8");
  EXPECT_EQ(Book("甲"), NovelBeginning(novels_[0].novel, 12));
  EXPECT_EQ(shelf.summary()->text(), "1 部小说中有 1 部有新章节：甲 +2");
}

// A finished novel shows 完本; once its quiet updates reach seven, 更新全部
// leaves it out, asks its site nothing for it and says so, and 更新所选
// still updates it.
TEST_F(ShelfWindowTest, AFinishedNovelIsMarkedAndLeftOutOfUpdateAll) {
  AddAll();
  {
    // The finished state is written straight into the library instead of being reached through
    // seven updates. Find gives a copy, so nothing changes until Record writes it back. 甲 has no
    // chapter stored yet: had 更新全部 taken it in, the summary would show its ten as new.
    Novel jia = Companion().Find("甲").value();
    jia.finished = true;
    jia.quietUpdates = 7;
    Companion().Record(jia);
  }
  ShelfWindow shelf(Options());
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "甲"), NovelTable::kFinished), "完本");
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "乙"), NovelTable::kFinished), "");
  Requests(0);
  Requests(1);
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  EXPECT_EQ(shelf.summary()->text().toStdString(),
            "2 部小说中有 2 部有新章节：乙 +6，丙 +8；跳过了 1 部已完本的小说（甲）："
            "连续 7 次更新都没有新章节；选中后按“更新所选”仍会更新");
  // 乙 is updated from this same server, so the requests are counted by 甲's folder and not in
  // total.
  EXPECT_EQ(Count(Requests(0), "/a1/"), 0);
  Select(shelf, "甲");
  Click(shelf, "update");
  ASSERT_TRUE(WaitForUpdate(shelf));
  EXPECT_EQ(shelf.summary()->text(), "1 部小说中有 1 部有新章节：甲 +10");
  // The list page and all ten chapters: being left out of 更新全部 cost 甲 nothing that 更新所选 cannot
  // still fetch.
  EXPECT_EQ(Count(Requests(0), "/a1/"), 11);
}

// 重新下载 asks which chapters, fetches exactly those of the selected
// novel again and names the one the site corrected; cancelled, it asks
// nothing of any site.
TEST_F(ShelfWindowTest, RefetchFetchesTheChosenChaptersAgainAndNamesWhatChanged) {
  AddAll();
  ShelfOptions options = Options();
  std::vector<std::pair<QString, size_t>> asked;
  bool answer = false;
  // The callback stands in for the dialog. It fills in the range 8 to 9 on both calls and its
  // return value alone says whether to go on, so the first call shows that a range written by a
  // cancelled question is not used. `asked` and `answer` are declared before the shelf and outlive
  // it.
  options.askRefetch = [&](const QString& names, size_t listed, LibraryRequest* request) {
    asked.emplace_back(names, listed);
    request->refetchFirst = 8;
    request->refetchLast = 9;
    return answer;
  };
  ShelfWindow shelf(options);
  // The button is off in a shelf just opened, with no row selected; below, with chapters stored
  // and 甲 selected, it is on.
  EXPECT_FALSE(shelf.button("refetch")->isEnabled());
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  Requests(0);
  Requests(1);
  NovelSite corrected = novels_[0].novel;
  // Index 8 is the ninth chapter, the page 9.html. Its text comes from another made novel while
  // the rest stays 甲's, so `corrected` is also what the book should hold after the refetch.
  corrected.chapters[8] = MakeNovelSite(12, 7).chapters[8];
  WriteFileBytes(roots_[0] + "/a1/9.html", corrected.chapters[8].page);

  Select(shelf, "甲");
  ASSERT_TRUE(shelf.button("refetch")->isEnabled());
  Click(shelf, "refetch");
  EXPECT_FALSE(shelf.updating());
  EXPECT_TRUE(Requests(0).empty());

  answer = true;
  Click(shelf, "refetch");
  ASSERT_TRUE(WaitForUpdate(shelf));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, "甲");
  EXPECT_EQ(asked[1].second, 10u);
  const std::vector<TlsNginx::Request> a = Requests(0);
  // The list page and the pages 8 and 9. Chapter 8 comes back as it was, so the summary names
  // chapter 9 alone.
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(Count(a, "/a1/8.html") + Count(a, "/a1/9.html"), 2);
  EXPECT_TRUE(Requests(1).empty());
  EXPECT_EQ(Book("甲"), NovelBeginning(corrected, 10));
  EXPECT_EQ(shelf.summary()->text(), "这部小说没有新章节；甲：网站修改了第 9 章 第9章 山路漫漫");
}

// 迁移… gives the selected novel a new list address and 迁移站点… its
// whole site a new host; the next update asks only the new host, for the
// lists and nothing stored.
TEST_F(ShelfWindowTest, MoveAndMoveSiteKeepEveryStoredChapter) {
  AddAll();
  ShelfOptions options = Options();
  QString newList, newHost;
  std::vector<QString> asked;
  // The callbacks read newList and newHost by reference when the question is asked, so each
  // trigger below is answered with what was set just before it. As long as nothing is set, the
  // answer counts as a cancelled dialog.
  options.askMove = [&](const QString& name, const QString& list) {
    asked.push_back(name + " " + list);
    return newList;
  };
  options.askMoveSite = [&](const QString& site) {
    asked.push_back(site);
    return newHost;
  };
  ShelfWindow shelf(options);
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  Requests(0);
  Requests(1);
  const Followed& bing = novels_[2];
  // Puts 丙's pages on server 0 under the same folder, so the new list address leads to the same
  // chapters and the stored ones still match.
  Serve(Followed{bing.name, bing.dir, 0, bing.novel, bing.listed});

  Select(shelf, "丙");
  ASSERT_TRUE(shelf.action("move")->isEnabled());
  EXPECT_TRUE(shelf.table()->actions().contains(shelf.action("moveSite")));
  shelf.action("move")->trigger();  // cancelled
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "丙"), NovelTable::kSite).toStdString(), sites_[1]);
  newList = QString::fromStdString(bases_[0] + "/b1/index.html");
  shelf.action("move")->trigger();
  // The cancelled question is counted too. Both offered the novel's present list address, which
  // the cancelled one had left as it was.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].toStdString(), "丙 " + bases_[1] + "/b1/index.html");
  EXPECT_EQ(shelf.summary()->text().toStdString(),
            "已把《丙》迁到站点 " + sites_[0] + "，用新站点自己的规则；已取到的章节都保留，下次更新只取新章节。");
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "丙"), NovelTable::kSite).toStdString(), sites_[0]);

  // Server 1 now gets the pages of all three. 丙 was moved to site 0 just before, so moving 甲's
  // site takes 丙 along and the summary names three novels.
  for (const Followed& f : novels_) Serve(Followed{f.name, f.dir, 1, f.novel, f.listed});
  Select(shelf, "甲");
  newHost = QString::fromStdString(sites_[1]);
  shelf.action("moveSite")->trigger();
  EXPECT_EQ(asked.back().toStdString(), sites_[0]);
  EXPECT_EQ(shelf.summary()->text().toStdString(),
            "已把《甲》《乙》《丙》迁到站点 " + sites_[1] +
                "，用新站点自己的规则；已取到的章节都保留，下次更新只取新章节。");
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  EXPECT_TRUE(Requests(0).empty());
  // One list page for each novel and not one chapter: the books below are made wholly from
  // chapters stored before either move.
  EXPECT_EQ(Requests(1).size(), 3u);
  for (const Followed& f : novels_) EXPECT_EQ(Book(f.name), NovelBeginning(f.novel, f.listed));

  newHost = QStringLiteral("nowhere.example");
  shelf.action("moveSite")->trigger();  // 甲's site is that of server 1 now
  Select(shelf, "甲");
  newList = QStringLiteral("ftp://x.example/");
  shelf.action("move")->trigger();
  EXPECT_EQ(shelf.summary()->text(), "没有迁移：目录地址 ftp://x.example/ 不是 http 或 https 地址");
}

// The move dialogs themselves: named and confirmed in the shelf's words,
// filled with what the novel has now, their answer taken without the blanks
// around it, and nothing done when cancelled.
TEST_F(ShelfWindowTest, TheMoveDialogsSpeakTheShelfsWordsAndOfferWhatTheNovelHasNow) {
  AddAll();
  // Options() sets neither askMove nor askMoveSite, so here the shelf opens its own dialogs.
  ShelfWindow shelf(Options());
  Select(shelf, "丙");
  // A cancelled dialog must leave the summary as it was. That can be compared with this text only
  // while nothing has changed the summary, so the cancelled case has to stay first in the list.
  const QString before = shelf.summary()->text();
  struct {
    const char* action;
    std::string title, offered;
    QString typed;  // "" cancels
    QString summary;
  } cases[] = {
      {"move", "迁移", bases_[1] + "/b1/index.html", "", before},
      {"move", "迁移", bases_[1] + "/b1/index.html", "  ftp://x.example/ ",
       "没有迁移：目录地址 ftp://x.example/ 不是 http 或 https 地址"},
      {"moveSite", "迁移站点", sites_[1], " x.example/b ",
       "没有迁移：新站点 x.example/b 不是“主机”或“主机:端口”"},
  };
  // The two typed answers are ones the shelf refuses, an ftp address and a host with a path, so 丙
  // stays where it is and later cases are still offered the same address and site.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action + std::string(" ") + c.typed.toStdString());
    std::string title, offered;
    QStringList buttons;
    // trigger() does not return until the dialog is closed, so the answer is queued beforehand and
    // runs inside the dialog's own event loop. The lambda has to end the dialog on each path it
    // takes, or the test would hang; its references stay good because trigger() is still on the
    // stack.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle().toStdString();
      offered = dialog->textValue().toStdString();
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) buttons << button->text();
      if (c.typed.isEmpty()) {
        dialog->reject();
      } else {
        dialog->setTextValue(c.typed);
        dialog->accept();
      }
    });
    shelf.action(c.action)->trigger();
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(offered, c.offered);
    QStringList words = {QString::fromStdString(c.title), "取消"};
    words.sort();
    // The order of a dialog's buttons depends on the platform's style, so both lists are sorted
    // and just the words are compared: the action's own name to confirm, and 取消.
    buttons.sort();
    EXPECT_EQ(buttons, words);
    EXPECT_EQ(shelf.summary()->text(), c.summary);
  }
}

TEST_F(ShelfWindowTest, TheShelfsBooksAreTheCompanionsByteForByteInEveryFormat) {
  // One novel for each book setting; each is updated by the shelf, then
  // followed afresh (store deleted) and updated by `pagewick-cli update`.
  const struct {
    BookFormat format;
    TextLayout layout;
    const char* convert;
  } books[] = {
      {BookFormat::kTxt, TextLayout::kWindow, ""},
      {BookFormat::kTxtUtf8, TextLayout::kBook, ""},
      {BookFormat::kEpub, TextLayout::kWindow, "s2t"},
  };
  // Pairs books[i] with novels_[i], so there must be a setting for each novel. Called once before
  // the shelf's update and once before the companion's, it gives both the same settings and leaves
  // the program that writes the book as the difference.
  auto follow = [&] {
    for (size_t i = 0; i < novels_.size(); ++i) {
      AddRequest request;
      request.rulesFile = SetupIni(novels_[i]);
      request.bookFolder = work_ + "/books";
      request.format = books[i].format;
      request.layout = books[i].layout;
      request.convert = books[i].convert;
      request.parallel = 2;
      request.interval = milliseconds(0);
      const std::atomic<bool> cancel{false};
      const AddResult added = AddNovel(Companion(), request, fetch_, cancel);
      ASSERT_EQ(added.outcome, AddOutcome::kAdded) << novels_[i].name << ": " << added.why.detail;
    }
  };
  follow();
  std::vector<std::string> shelfBooks;
  {
    // The shelf is destroyed at the end of this block, before the novels are removed and the
    // command runs, so it has no part in writing the second set of books.
    ShelfWindow shelf(Options());
    Click(shelf, "updateAll");
    ASSERT_TRUE(WaitForUpdate(shelf));
    EXPECT_EQ(shelf.summary()->text(), "3 部小说中有 3 部有新章节：甲 +10，乙 +6，丙 +8");
  }
  // An EPUB by its entries, its time of writing left out (the archive's
  // entry times and dcterms:modified).
  auto contents = [&](const std::string& name) {
    // The book's path comes from the library, so this works only while the novel is followed. That
    // is why the loop below reads a book before it removes the novel.
    const Novel novel = *Companion().Find(name);
    if (novel.format != BookFormat::kEpub) return ReadFileBytes(novel.output);
    std::string text;
    for (const ZipEntry& entry : ReadZip(novel.output)) {
      // Name, storage method and bytes are joined in the archive's order, so a change in any of
      // these shows. The pattern takes out the modified element's opening tag and its text up to
      // the next "<", and leaves the rest of the entry to be compared.
      text += entry.name + (entry.stored ? " stored\n" : "\n") +
              std::regex_replace(entry.bytes, std::regex("<meta property=\"dcterms:modified\">[^<]*"),
                                 "") +
              "\n";
    }
    return text;
  };
  for (const Followed& f : novels_) {
    shelfBooks.push_back(contents(f.name));
    ASSERT_EQ(RemoveNovel(Companion(), f.name, false).outcome, RemoveOutcome::kRemoved);
  }
  follow();
  CliOptions update;
  update.fetch = fetch_;
  update.quiet = true;
  const std::atomic<bool> interrupted{false};
  Printed([&](std::FILE* out, std::FILE* err) { return RunUpdate(update, interrupted, out, err); });
  for (size_t i = 0; i < novels_.size(); ++i) {
    SCOPED_TRACE(novels_[i].name);
    // Two books that both came out empty would be equal as well.
    EXPECT_FALSE(shelfBooks[i].empty());
    EXPECT_EQ(contents(novels_[i].name), shelfBooks[i]);
  }
  // Equality alone would also pass if both programs wrote the same wrong book, so one is held
  // against the expected text.
  EXPECT_EQ(shelfBooks[0], NovelBeginning(novels_[0].novel, 10));
}

TEST_F(ShelfWindowTest, StopKeepsEveryStoredChapterAndTheNextUpdateFetchesTheRest) {
  // One request at a time with 150 ms between them: 甲's chapters arrive in order and slowly enough
  // for 停止 to land in the middle. With several at once the stored chapters might not be an
  // unbroken beginning, which the book check below counts on.
  AddAll(Pacing{1, milliseconds(150)});
  ShelfWindow shelf(Options());
  Click(shelf, "updateAll");
  // Stopped once 甲 has stored a few of its ten chapters.
  ASSERT_TRUE(WaitFor([&] {
    const QString state = Cell(shelf, ViewRow(shelf, "甲"), NovelTable::kState);
    // Either of two counts will do, in case the wait looks just after the third chapter has given
    // way to the fourth.
    return state.startsWith("正在更新 3/") || state.startsWith("正在更新 4/");
  }));
  Click(shelf, "stop");
  ASSERT_TRUE(WaitForUpdate(shelf));
  EXPECT_TRUE(shelf.summary()->text().contains("已停止")) << shelf.summary()->text().toStdString();
  const Novel jia = *Companion().Find("甲");
  // At least the three that were seen. A chapter already under way when 停止 is pressed may still be
  // stored, so the exact number is read from the library and used in the checks that follow.
  EXPECT_GE(jia.chapters, 3u);
  EXPECT_LT(jia.chapters, 10u);
  EXPECT_EQ(Book("甲"), NovelBeginning(novels_[0].novel, static_cast<int>(jia.chapters)));
  // The library's record and the store itself must agree on the count after an interrupted update,
  // since the next one builds on them.
  EXPECT_EQ(ChapterStore(jia.store, jia.listAddress).ChapterCount(), jia.chapters);

  Requests(0);
  Requests(1);
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  // One request is taken off for the list page. With 4 chapters stored, for example, 7 requests go
  // to the folder, and 7 - 1 equals the 10 - 4 still to fetch.
  EXPECT_EQ(Count(Requests(0), "/a1/") - 1, 10 - static_cast<int>(jia.chapters));
  EXPECT_EQ(Book("甲"), NovelBeginning(novels_[0].novel, 10));
}

TEST_F(ShelfWindowTest, AFailedSiteShowsInItsRowsAndTheSummaryAndTheOthersAreUpdated) {
  AddAll();
  // The server is taken away after the novels have been added. 丙 is the one novel on it, so one
  // row fails while 甲 and 乙 go through.
  servers_[1].reset();
  ShelfWindow shelf(Options());
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  const QString bing = Cell(shelf, ViewRow(shelf, "丙"), NovelTable::kState);
  // The port differs from run to run, so the text is checked from both ends around it.
  EXPECT_TRUE(bing.startsWith("失败：目录页 https://127.0.0.1:")) << bing.toStdString();
  EXPECT_TRUE(bing.endsWith("取不到：连不上站点")) << bing.toStdString();
  const QAbstractItemModel* view = shelf.table()->model();
  EXPECT_EQ(view->data(view->index(ViewRow(shelf, "丙"), NovelTable::kState), Qt::ForegroundRole)
                .value<QBrush>()
                .color(),
            QColor(192, 0, 0));
  EXPECT_EQ(Cell(shelf, ViewRow(shelf, "甲"), NovelTable::kState), "已更新");
  const QString summary = shelf.summary()->text();
  EXPECT_TRUE(summary.startsWith("3 部小说中有 2 部有新章节：甲 +10，乙 +6；站点 " +
                                 QString::fromStdString(sites_[1]) + " 失败（丙）：目录页 "))
      << summary.toStdString();
  EXPECT_TRUE(summary.endsWith("取不到：连不上站点")) << summary.toStdString();
  EXPECT_FALSE(summary.contains("connect")) << summary.toStdString();
  EXPECT_EQ(Book("甲"), NovelBeginning(novels_[0].novel, 10));
  // Read again, the row keeps why its last update fell short, in its own
  // words; the transfer library's English stays in the tooltip.
  shelf.Reload();
  // Drops what the table remembers of the update just run, so the row falls back on what the
  // library recorded. This is what a shelf opened later would show.
  shelf.model()->ClearProgress();
  const QString kept = Cell(shelf, ViewRow(shelf, "丙"), NovelTable::kState);
  // The reason is the same text in both states; mid() cuts off the three characters of 失败： so that
  // the other opening can take their place.
  EXPECT_EQ(kept, "上次更新未完成：" + bing.mid(QStringLiteral("失败：").size()));
  const QString keptTip =
      view->data(view->index(ViewRow(shelf, "丙"), NovelTable::kState), Qt::ToolTipRole).toString();
  EXPECT_TRUE(keptTip.startsWith(kept + u'\n')) << keptTip.toStdString();
  // The first letter is left out so that the message matches whether it begins with a capital or
  // not.
  EXPECT_TRUE(keptTip.contains("onnect")) << keptTip.toStdString();
}

// A certificate the shelf does not trust is said as such in Chinese, with
// how to make the shelf trust it, and no option of the companion; curl's
// English stays in the tooltip.
TEST_F(ShelfWindowTest, ACertificateTheShelfDoesNotTrustIsSaidAsSuchInItsOwnWords) {
  AddAll();
  ShelfOptions options = Options();
  // The servers' certificate is trusted through this file alone, so clearing it makes the
  // connection fail on trust. The change is made to the shelf's copy; AddAll used fetch_, which
  // keeps the file.
  options.fetch.http.extraCaFile.clear();
  options.fetch.policy.retries = 0;
  ShelfWindow shelf(options);
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  const QString jia = Cell(shelf, ViewRow(shelf, "甲"), NovelTable::kState);
  EXPECT_TRUE(jia.startsWith("失败：目录页 https://127.0.0.1:")) << jia.toStdString();
  // The expected reason is taken from the function that words it, so a new wording does not break
  // the test. The check for 证书 below still makes sure that it speaks of the certificate.
  EXPECT_TRUE(jia.endsWith("取不到：" + PageFailureText({PageFailureKind::kTls, 0, ""})))
      << jia.toStdString();
  EXPECT_TRUE(jia.contains("证书")) << jia.toStdString();
  const QString summary = shelf.summary()->text();
  for (const QString& text : {jia, summary}) {
    EXPECT_FALSE(text.contains("--")) << text.toStdString();
    EXPECT_FALSE(text.contains("SSL")) << text.toStdString();
  }
  EXPECT_TRUE(summary.contains("证书")) << summary.toStdString();
  const QAbstractItemModel* view = shelf.table()->model();
  const QString tip =
      view->data(view->index(ViewRow(shelf, "甲"), NovelTable::kState), Qt::ToolTipRole).toString();
  // The tooltip opens with the cell's own text, and the library's message follows on a new line.
  EXPECT_TRUE(tip.startsWith(jia + u'\n')) << tip.toStdString();
  EXPECT_TRUE(tip.contains("SSL")) << tip.toStdString();
  EXPECT_FALSE(tip.contains("--")) << tip.toStdString();
}

TEST_F(ShelfWindowTest, WhileAnotherProgramUpdatesTheShelfTurnsAwayItsUpdateAndRemove) {
  AddAll();
  ShelfWindow shelf(Options());
  {
    // What `pagewick-cli update` holds while it runs.
    const UpdateLock other(DefaultLibraryPlace().lockFile);
    // If the lock were not really held, the shelf would simply update and the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(other.held());
    Click(shelf, "updateAll");
    ASSERT_TRUE(WaitForUpdate(shelf));
    EXPECT_TRUE(shelf.summary()->text().startsWith("没有更新：另一个更新正在进行"))
        << shelf.summary()->text().toStdString();
    // An update that was turned away has no result to tell: there is no notification and no site
    // is asked.
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(Requests(0).empty());
    EXPECT_EQ(Cell(shelf, ViewRow(shelf, "甲"), NovelTable::kChapters), "0/0");
    // The user's answer is a plain yes, store included, so what keeps 甲 in the library is the
    // other program's lock and not a cancelled question.
    removeChoice_ = RemoveChoice::kDeleteStore;
    Select(shelf, "甲");
    Click(shelf, "remove");
    EXPECT_TRUE(shelf.summary()->text().startsWith("没有删除《甲》")) << shelf.summary()->text().toStdString();
    EXPECT_TRUE(Companion().Find("甲").has_value());
  }
  // The lock went with the block above. The same shelf then updates in full, so being turned away
  // leaves nothing behind in it.
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  EXPECT_EQ(shelf.summary()->text(), "3 部小说中有 3 部有新章节：甲 +10，乙 +6，丙 +8");
}

TEST_F(ShelfWindowTest, OpenShowsTheBookOrItsFolderAndRemoveAsksAboutTheStore) {
  AddAll();
  ShelfWindow shelf(Options());
  Select(shelf, "甲");
  Click(shelf, "open");
  EXPECT_TRUE(opened_.empty());  // no book yet: the summary says so
  EXPECT_TRUE(shelf.summary()->text().contains("还没有写出"));
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  Select(shelf, "甲");
  Click(shelf, "open");
  Click(shelf, "folder");
  const std::string book = Companion().Find("甲")->output;
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(book)));
  EXPECT_EQ(opened_[1], QUrl::fromLocalFile(QString::fromStdString(work_ + "/books")));

  // Copied before the removals: afterwards Find has nothing to give, and the paths of the books
  // and stores are still needed to see what was left on disk.
  const Novel jia = *Companion().Find("甲");
  const Novel yi = *Companion().Find("乙");
  removeChoice_ = RemoveChoice::kCancel;
  Click(shelf, "remove");
  EXPECT_EQ(shelf.table()->model()->rowCount(), 3);
  removeChoice_ = RemoveChoice::kKeepStore;
  Select(shelf, "甲");
  Click(shelf, "remove");
  Select(shelf, "乙");
  removeChoice_ = RemoveChoice::kDeleteStore;
  Click(shelf, "remove");
  // 甲 appears twice because the cancelled question counts as well; it left the row and the library
  // as they were.
  EXPECT_EQ(asked_, (std::vector<QString>{"甲", "甲", "乙"}));
  EXPECT_EQ(shelf.table()->model()->rowCount(), 1);
  EXPECT_FALSE(Companion().Find("甲").has_value());
  // The book stays with either answer. The choice decides about the store alone: 甲's is still
  // there, while 乙's reads as empty because it was deleted.
  EXPECT_EQ(ReadFileBytes(jia.output), NovelBeginning(novels_[0].novel, 10));
  EXPECT_FALSE(ReadFileBytes(jia.store).empty());
  EXPECT_EQ(ReadFileBytes(yi.output), NovelBeginning(novels_[1].novel, 6));
  EXPECT_TRUE(ReadFileBytes(yi.store).empty());
  EXPECT_TRUE(shelf.summary()->text().contains("章节库已删除"));
}

TEST_F(ShelfWindowTest, TheKeyboardReachesEveryActionAndTheShelfRemembersItsLayout) {
  AddAll();
  {
    ShelfWindow shelf(Options());
    shelf.show();
    shelf.activateWindow();
    // Qt delivers shortcuts to the active window, so F5 and Escape would be lost before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shelf));
    for (const char* name : {"add", "rules", "updateAll", "update", "refetch", "stop", "open",
                             "folder", "remove"}) {
      EXPECT_TRUE(shelf.button(name)->text().contains("(&")) << name;
    }
    // Every button of the window, shown or hidden until needed, has a key
    // of its own: a shared one reaches only the first.
    QStringList keys;
    for (const QPushButton* button : shelf.findChildren<QPushButton*>()) {
      // The Chinese labels carry their key in brackets after the text. In a label ending in (&X),
      // `at` is the bracket and the letter stands two characters on. Buttons without a key are
      // passed over.
      const qsizetype at = button->text().indexOf(QStringLiteral("(&"));
      if (at < 0) continue;
      const QString key = button->text().mid(at + 2, 1).toUpper();
      EXPECT_FALSE(keys.contains(key)) << button->text().toStdString();
      keys << key;
    }
    QTest::keyClick(&shelf, Qt::Key_F5);
    EXPECT_TRUE(shelf.updating());
    QTest::keyClick(&shelf, Qt::Key_Escape);
    ASSERT_TRUE(WaitForUpdate(shelf));
    // The update has no pause between requests and may be over before Escape arrives, so the
    // summary of a finished one is accepted as well.
    EXPECT_TRUE(shelf.summary()->text().contains("已停止") ||
                shelf.summary()->text().startsWith("3 部小说"));
    shelf.resize(900, 480);
    // An unlikely default width, so meeting it again shows that it was restored.
    shelf.table()->setColumnWidth(NovelTable::kSite, 171);
    shelf.close();
  }
  // The first shelf has been closed and destroyed, so the size and the width can reach this one
  // only through what was saved.
  ShelfWindow again(Options());
  EXPECT_EQ(again.size(), QSize(900, 480));
  EXPECT_EQ(again.table()->columnWidth(NovelTable::kSite), 171);
}

// A site redesigned since its rules were written: the summary offers
// 重新识别规则, which opens the site's rules and finds them afresh.
TEST_F(ShelfWindowTest, ARedesignedSiteOffersToFindItsRulesAgain) {
  AddAll();
  Followed redesigned = novels_[0];
  // Changed after AddAll, so the library holds rules that fitted the old pages and no longer find
  // the text in the new ones.
  RedesignBodies(&redesigned.novel, DefaultSiteRules().bodyStart);
  Serve(redesigned);
  ShelfWindow shelf(Options());
  EXPECT_FALSE(shelf.redetectButton()->isVisible());
  // A child of a window that is not shown counts as invisible whatever its own state, so the
  // button can be found visible only after this.
  shelf.show();
  Click(shelf, "updateAll");
  ASSERT_TRUE(WaitForUpdate(shelf));
  EXPECT_TRUE(shelf.summary()->text().contains("按“重新识别规则”")) << shelf.summary()->text().toStdString();
  ASSERT_TRUE(shelf.redetectButton()->isVisible());
  shelf.redetectButton()->click();
  SiteRulesDialog* dialog = shelf.findChild<SiteRulesDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->sites()->currentText().toStdString(), sites_[0]);
  // The dialog starts the search by itself when it is opened this way; no button of its own is
  // pressed here. The status and the marks are final once it is no longer busy.
  ASSERT_TRUE(WaitFor([&] { return !dialog->busy(); }));
  EXPECT_TRUE(dialog->status()->text().startsWith("自动识别完成")) << dialog->status()->text().toStdString();
  // Only the body's markers changed (its old end marker took the blank
  // after the element in): the others still read the pages alike and stay
  // as they were.
  for (const RuleKey& key : SerialRuleKeys()) {
    if (key.role != RuleKeyRole::kRule) continue;
    const std::string name = key.key;
    // Checks both directions: the two body markers have to be marked, and a mark on any other rule
    // key fails as well.
    EXPECT_EQ(dialog->markedChanged(name), name == "正文开始" || name == "正文结束") << name;
  }
  dialog->close();
}

}  // namespace
}  // namespace pagewick
