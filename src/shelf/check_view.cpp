/*
 * Turns one RuleCheck into text and table rows: a verdict line on top, then tabs for the markers,
 * the list page and the sample chapter. The constructor builds the widgets once, and Show
 * overwrites each part that carries findings, so nothing of an earlier check stays beside a later
 * one. ShowLine is the narrower way in: it changes the verdict line only and leaves the tabs as
 * they were. The check is read while Show runs and no reference to it is kept.
 */
#include "shelf/check_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shelf/outcome_text.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// A page's source can be megabytes; the view shows its beginning, which is
// where a marker is looked for first.
constexpr qsizetype kShownSourceCharacters = 200000;

// A two-way choice: a value other than kUtf8 is named GBK, so a further encoding would need its
// own branch here.
QString EncodingName(SiteEncoding encoding) {
  return encoding == SiteEncoding::kUtf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
}

// The parent owns the box. Lines stay unwrapped so that a line of page source is still one line on
// screen; a caller that shows prose turns wrapping on afterwards, as the constructor does for cut_
// and cleaned_.
QPlainTextEdit* ReadOnlyText(QWidget* parent) {
  auto* text = new QPlainTextEdit(parent);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setTabChangesFocus(true);
  return text;
}

// Step 1 to 3: the list page, the region and its links, what the book's
// rules make of the list.
QString ListReport(const RuleCheck& c) {
  QStringList lines;
  lines << QStringLiteral("目录地址：%1").arg(FromUtf8(c.listAddress));
  // Left out only when there is neither a status nor a byte to tell of: status 404 with 0 bytes
  // still prints.
  if (c.listStatus != 0 || c.listBytes > 0) {
    lines << QStringLiteral("状态 %1，%2 字节，编码 %3")
                 .arg(c.listStatus)
                 .arg(c.listBytes)
                 .arg(EncodingName(c.listEncoding));
  }
  // The two addresses are compared as plain strings, so even a difference of one final slash is
  // shown as a redirect.
  if (!c.finalListAddress.empty() && c.finalListAddress != c.listAddress) {
    lines << QStringLiteral("转向到：%1").arg(FromUtf8(c.finalListAddress));
  }
  if (c.otherEncodingReadsCleaner) {
    lines << QStringLiteral("提示：换一种网站编码读这页会更干净");
  }
  if (c.listPaged) {
    lines << QStringLiteral("目录分页：%1 页（%2）")
                 .arg(c.listPages.size())
                 .arg(ChainEndWords(c.listEnd));
    for (const std::string& page : c.listPages) lines << QStringLiteral("    ") + FromUtf8(page);
  }
  // The lines below speak of a list that was read. After kListFailed the report ends here, with
  // the address, status and paging lines as its whole content; other stops go on with what the
  // check holds.
  if (c.stop == CheckStop::kListFailed) return lines.join(u'\n');
  lines << QStringLiteral("目录区：%1 字节").arg(c.regionBytes);
  const std::vector<std::string>& links = c.links.addresses;
  lines << QStringLiteral("章节链接：%1 个").arg(links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    // Numbers start at 1 and are padded to five places to keep the addresses in one column. The
    // address is filled in last, so a percent sequence inside it cannot be taken for a place
    // marker by a later arg().
    lines << QStringLiteral("%1  %2").arg(i + 1, 5).arg(FromLossless(links[i]));
  }
  if (c.links.duplicates > 0) {
    lines << QStringLiteral("重复链接：%1 个").arg(c.links.duplicates);
  }
  for (const RepeatedBlock& block : c.links.repeatedBlocks) {
    // Both ends of the range are included: first 3 with count 4 reads as links 3 to 6. The numbers
    // first and again are printed as the check gives them, with no 1 added.
    lines << QStringLiteral("重复的一段：第 %1 至 %2 个链接又出现在第 %3 个起%4")
                 .arg(block.first)
                 .arg(block.first + block.count - 1)
                 .arg(block.again)
                 .arg(block.reversed ? QStringLiteral("（倒序）") : QString());
  }
  if (c.links.brokenAcrossLines > 0) {
    lines << QStringLiteral("跨行断开的链接（下载时跳过）：%1 个").arg(c.links.brokenAcrossLines);
  }
  if (!c.dropped.empty()) {
    lines << QStringLiteral("去重去掉的链接：%1 个").arg(c.dropped.size());
  }
  if (!c.volumes.empty()) {
    lines << QStringLiteral("分卷：%1 卷").arg(c.volumes.size());
    for (const std::string& name : c.volumes) lines << QStringLiteral("    ") + FromLossless(name);
  }
  if (!c.author.empty()) lines << QStringLiteral("作者：") + FromLossless(c.author);
  if (!c.description.empty()) lines << QStringLiteral("简介：") + FromLossless(c.description);
  if (!c.coverAddress.empty()) lines << QStringLiteral("封面：") + FromLossless(c.coverAddress);
  // The finished mark hangs on the site's own status text; when that text is empty, c.finished is
  // not shown in this report.
  if (!c.status.empty()) {
    lines << QStringLiteral("状态：") + FromLossless(c.status) +
                 (c.finished ? QStringLiteral("（完本）") : QStringLiteral("（连载）"));
  }
  return lines.join(u'\n');
}

// Used for the cut and the cleaned chapter alike, so the two tabs have the same layout and differ
// only where the text does.
QString CutReport(const std::string& title, const std::string& body) {
  return QStringLiteral("【标题】") + FromLossless(title) + QStringLiteral("\n【正文】\n") +
         FromLosslessLines(body);
}

}  // namespace

// Keeps the order of c.failures(). Show builds its verdict from this same list, so a caller that
// words the reasons itself agrees with the view.
QStringList CheckFailures(const RuleCheck& c) {
  QStringList reasons;
  for (const CheckFailure& failure : c.failures()) reasons << CheckFailureText(failure, c);
  return reasons;
}

// Each widget gets a Qt parent that deletes it, so the raw pointers kept as members need no
// clean-up. Until the first Show, the verdict holds a hint, the table has no rows and the text
// boxes are empty.
CheckView::CheckView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  verdict_ = new QLabel(QStringLiteral("按“检查”用这些规则试读目录和第一章。"), this);
  verdict_->setObjectName(QStringLiteral("verdict"));
  verdict_->setWordWrap(true);
  verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(verdict_);

  tabs_ = new QTabWidget(this);
  markers_ = new QTableWidget(0, 3, this);
  markers_->setHorizontalHeaderLabels(
      {QStringLiteral("标记"), QStringLiteral("页面"), QStringLiteral("结果")});
  markers_->verticalHeader()->hide();
  markers_->horizontalHeader()->setStretchLastSection(true);
  markers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this off, Tab leaves the table instead of walking from cell to cell.
  markers_->setTabKeyNavigation(false);
  tabs_->addTab(markers_, QStringLiteral("标记(&M)"));

  list_ = ReadOnlyText(this);
  tabs_->addTab(list_, QStringLiteral("目录(&L)"));

  auto* sample = new QWidget(this);
  auto* sampleLayout = new QVBoxLayout(sample);
  sampleLayout->setContentsMargins(0, 0, 0, 0);
  sample_ = new QLabel(sample);
  sample_->setWordWrap(true);
  sample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sampleLayout->addWidget(sample_);
  auto* views = new QTabWidget(sample);
  fetched_ = ReadOnlyText(views);
  cut_ = ReadOnlyText(views);
  cleaned_ = ReadOnlyText(views);
  // Chapter text has paragraphs far longer than the window, so these two wrap; the fetched source
  // keeps its own lines.
  cut_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  cleaned_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  views->addTab(fetched_, QStringLiteral("源码"));
  views->addTab(cut_, QStringLiteral("截取"));
  views->addTab(cleaned_, QStringLiteral("净化后"));
  sampleLayout->addWidget(views);
  tabs_->addTab(sample, QStringLiteral("样章(&P)"));
  // The stretch of 1 gives spare height to the tabs; the verdict takes only what its text needs.
  layout->addWidget(tabs_, 1);
}

// Drops the tool tip too, since it would otherwise still explain the check shown before. An empty
// style sheet brings back the normal text colour after a failure.
void CheckView::ShowLine(const QString& line, bool failed) {
  verdict_->setText(line);
  verdict_->setToolTip(QString());
  verdict_->setStyleSheet(failed ? QStringLiteral("color: #c00000;") : QString());
}

void CheckView::Show(const RuleCheck& c) {
  const QStringList failures = CheckFailures(c);
  QStringList notes;
  // Notes are gathered apart from the failures because they do not decide the verdict: a check
  // that passed can still carry several.
  if (c.encodingMisleads) notes << EncodingTextWarningText(c.encodingText);
  if (!c.defaultedKeys.empty()) {
    QStringList keys;
    for (const std::string& key : c.defaultedKeys) keys << FromUtf8(key);
    notes << QStringLiteral("规则文件缺少 %1，用的是窗口的默认值").arg(keys.join(QStringLiteral("、")));
  }
  for (const RuleCheck::OddAddress& odd : c.oddAddresses) {
    QString what = QStringLiteral("章节链接");
    // The chapter link wording is set beforehand, so its case has nothing to do. With no default
    // branch, a compiler can warn when a kind is added and not handled.
    switch (odd.kind) {
      case RuleCheck::AddressKind::kChapterLink: break;
      case RuleCheck::AddressKind::kCover: what = QStringLiteral("封面地址"); break;
      case RuleCheck::AddressKind::kListNextPage: what = QStringLiteral("目录下一页的地址"); break;
      case RuleCheck::AddressKind::kChapterNextPage: what = QStringLiteral("章节下一页的地址"); break;
    }
    // Both values go into one arg() call, which fills the places together; a percent sequence in
    // the address is therefore left alone.
    notes << QStringLiteral("%1里有引号、空格或标签：%2（标记截多了；以引号开头又以引号结尾的标记"
                            "读入时会去掉这对引号，请再加一对引号）")
                 .arg(what, Shown(odd.address));
  }
  if (c.warningsApply()) {
    if (c.warnings.tagsLeft > 0) notes << QStringLiteral("正文里还有 %1 个标签").arg(c.warnings.tagsLeft);
    if (c.warnings.entitiesLeft > 0) {
      notes << QStringLiteral("正文里还有 %1 个实体").arg(c.warnings.entitiesLeft);
    }
    if (c.warnings.likelyWrongEncoding) {
      notes << QStringLiteral("正文里有 %1 个“?”：网站编码可能不对").arg(c.warnings.questionMarks);
    }
  }
  // The joined reasons belong to the failing branch only, as + binds tighter than ?:. Two failures
  // A and B give “检查未通过：A；B”, and each note then follows on a line of its own.
  QString text = c.passed() ? QStringLiteral("检查通过") : QStringLiteral("检查未通过：") +
                                                              failures.join(QStringLiteral("；"));
  for (const QString& note : notes) text += QStringLiteral("\n提示：") + note;
  ShowLine(text, !c.passed());
  // Has to come after ShowLine, which empties the tool tip.
  verdict_->setToolTip(CheckStopDetail(c));

  // Rows beyond the new count are removed with their items. In the rows that stay, setItem deletes
  // the old item and takes ownership of the new one.
  markers_->setRowCount(static_cast<int>(c.markers.size()));
  for (size_t i = 0; i < c.markers.size(); ++i) {
    const MarkerFinding& m = c.markers[i];
    const int row = static_cast<int>(i);
    markers_->setItem(row, 0, new QTableWidgetItem(FromUtf8(m.key)));
    markers_->setItem(row, 1, new QTableWidgetItem(CheckPageName(m.page)));
    QString shown = m.found ? QStringLiteral("找到") : QStringLiteral("未找到");
    if (!m.found && m.optional) {
      // A list or chapter of one page has no next link: only a hint.
      QStringList places;
      for (size_t place : m.lookedAt) places << QString::number(place);
      // An empty lookedAt picks the wording for the list; otherwise the chapter numbers are named,
      // so 1 and 5 read “在第 1、5 章上都未找到”.
      shown = places.isEmpty()
                  ? QStringLiteral("未找到（提示：只有一页的目录没有下一页）")
                  : QStringLiteral("在第 %1 章上都未找到（提示：只有一页的章节没有下一页）")
                        .arg(places.join(QStringLiteral("、")));
    }
    auto* found = new QTableWidgetItem(shown);
    // Green is found, amber a missing marker that is optional, red a missing one that is not.
    found->setForeground(m.found ? QColor(0, 128, 0)
                                 : m.optional ? QColor(160, 110, 0) : QColor(192, 0, 0));
    markers_->setItem(row, 2, found);
  }
  markers_->resizeColumnsToContents();
  list_->setPlainText(ListReport(c));

  // Stays empty when there is no sample address, which clears the label of the sample shown
  // before.
  QString sample;
  if (!c.sampleAddress.empty()) {
    sample = QStringLiteral("样章 %1：%2").arg(c.sample).arg(FromUtf8(c.sampleAddress));
    if (c.sampleStatus != 0) {
      sample += QStringLiteral("（状态 %1，%2 字节，编码 %3）")
                    .arg(c.sampleStatus)
                    .arg(c.sampleBytes)
                    .arg(EncodingName(c.sampleEncoding));
    }
    if (c.chapterPaged) sample += QStringLiteral("，共 %1 页").arg(c.chapterPages.size());
  }
  sample_->setText(sample);
  QString source = FromLossless(c.samplePage);
  // The limit counts QString's UTF-16 units after conversion, not bytes of the page. A text of
  // exactly 200000 is shown whole; one of 200001 is cut and gets the closing note.
  if (source.size() > kShownSourceCharacters) {
    source.truncate(kShownSourceCharacters);
    source += QStringLiteral("\n……（只显示开头 %1 个字符）").arg(kShownSourceCharacters);
  }
  fetched_->setPlainText(source);
  // Asks whether the check ran through, not whether it passed. If it stopped, both boxes are
  // cleared so that an older chapter does not remain, while the source set above stays readable
  // for finding out why.
  if (c.stop == CheckStop::kNone) {
    cut_->setPlainText(CutReport(c.title, c.body));
    // Without cleanup rules the clean fields are still shown, under a line saying that they equal
    // the cut text.
    QString cleaned = c.cleanupSet ? CutReport(c.cleanTitle, c.cleanBody)
                                   : QStringLiteral("（没有[净化]规则：与截取的相同）\n") +
                                         CutReport(c.cleanTitle, c.cleanBody);
    if (!c.removedLines.empty()) {
      cleaned += QStringLiteral("\n【删除的行】");
      for (const std::string& line : c.removedLines) cleaned += u'\n' + FromLossless(line);
    }
    if (c.placeholderKind != Placeholder::kNone) {
      cleaned += QStringLiteral("\n【占位章节】") + PlaceholderText(c);
    }
    cleaned_->setPlainText(cleaned);
  } else {
    cut_->clear();
    cleaned_->clear();
  }
}

}  // namespace pagewick
