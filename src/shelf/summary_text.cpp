/*
 * Turns the summary of an update into the text the reader sees. SummaryText answers at once for an
 * update that did not run or an empty shelf; otherwise it collects its parts in a fixed order,
 * from new chapters through skipped novels, sites and remarks to an interruption, and joins them
 * into one line. SummaryDetails gives the underlying reasons, one to a line, and HasFailures tells
 * whether the outcome counts as failed. The functions work from their arguments and keep no state,
 * so they can be called in any order.
 */
#include "shelf/summary_text.h"

#include <QStringList>

#include "shelf/outcome_text.h"
#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

// Two novels 甲 and 乙 give "甲、乙"; an empty list gives an empty text.
QString Names(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << Shown(name);
  return list.join(QStringLiteral("、"));
}

// Why the book stayed as it was.
QString KeptBookText(const QString& name, const KeptBook& kept) {
  QString why;
  // Place 0 means that no failure was recorded for the chapter, which leaves its absence from the
  // library as the reason.
  if (kept.failure.place != 0) {
    switch (kept.failure.misfit) {
      case BodyMisfit::kStartMissing:
        why = QStringLiteral("页面上找不到正文开始标记");
        break;
      case BodyMisfit::kEndMissing:
        why = QStringLiteral("页面上找不到正文结束标记");
        break;
      // No marker was at fault here: the page itself was not obtained, and failure.why says how.
      case BodyMisfit::kNone:
        why = QStringLiteral("没有取到（%1）").arg(PageFailureText(kept.failure.why));
        break;
    }
  } else {
    why = QStringLiteral("不在章节库里");
  }
  const QString title =
      kept.title.empty() ? QString() : QStringLiteral("“%1”").arg(Shown(kept.title));
  // With 300 chapters kept, 120 wanted and place 57 it reads "书籍保持原样（300 章），没有写成只有 120 章的书：第 57
  // 章", then title and reason. An empty title leaves nothing between the chapter and the reason.
  // Those two go in by one arg call, so that a "%6" inside a title is not taken for the place of
  // the reason.
  return QStringLiteral("%1：书籍保持原样（%2 章），没有写成只有 %3 章的书：第 %4 章%5%6，"
                        "下次更新时再试")
      .arg(name)
      .arg(kept.chapters)
      .arg(kept.wanted)
      .arg(kept.place)
      .arg(title, why);
}

QString SiteFileFaultText(const SiteFileProblem& problem, const std::string& file) {
  QString where = Shown(file);
  // Without a positive line number the file alone is named.
  if (problem.line > 0) where += QStringLiteral(" 第 %1 行").arg(problem.line);
  QString what;
  switch (problem.fault) {
    case SiteFileFault::kNotText:
      what = QStringLiteral("文件里有零字节，不是 GBK 或 UTF-8 文本（可能是 UTF-16）");
      break;
    case SiteFileFault::kNoRulesSection:
      what = QStringLiteral("文件里没有 [配置文件] 一节");
      break;
    case SiteFileFault::kValueTooLong:
      what = QStringLiteral("%1 的值超过 %2 字节").arg(Shown(problem.key)).arg(kMaxSiteValueBytes);
      break;
    case SiteFileFault::kUnreadableValue:
      what = QStringLiteral("%1 的值既不是 GBK 也不是 UTF-8 文本").arg(Shown(problem.key));
      break;
    // Leaves the reason empty; SummaryText comes here only when a fault is set.
    case SiteFileFault::kNone: break;
  }
  return QStringLiteral("站点文件 %1：%2；请在“站点规则”里修改").arg(where, what);
}

}  // namespace

QString NewChaptersText(const UpdateSummary& summary, size_t shownNames) {
  if (summary.withNew.empty()) {
    return summary.novels == 1 ? QStringLiteral("这部小说没有新章节")
                               : QStringLiteral("%1 部小说都没有新章节").arg(summary.novels);
  }
  QStringList names;
  for (const UpdateSummary::Fresh& fresh : summary.withNew) {
    // Tested before adding, so the mark for "and others" appears only when a further novel is left
    // over. With shownNames 2, three novels give "甲 +3，乙 +1 等", while two give no 等. shownNames
    // has to be at least 1, because last() needs an entry.
    if (static_cast<size_t>(names.size()) == shownNames) {
      names.last() += QStringLiteral(" 等");
      break;
    }
    names << QStringLiteral("%1 +%2").arg(Shown(fresh.novel)).arg(fresh.chapters);
  }
  return QStringLiteral("%1 部小说中有 %2 部有新章节：%3")
      .arg(summary.novels)
      .arg(summary.withNew.size())
      .arg(names.join(QStringLiteral("，")));
}

QString SummaryText(const UpdateSummary& summary, size_t shownNames) {
  switch (summary.outcome) {
    case LibraryOutcome::kBusy: return QStringLiteral("没有更新：另一个更新正在进行，等它结束再试");
    case LibraryOutcome::kRefused:
      // A refusal has two texts: the names that are not on the shelf, if there are any, and
      // otherwise a shelf that could not be opened.
      if (!summary.unknownNames.empty()) {
        return QStringLiteral("没有更新：书架上没有小说 %1").arg(Names(summary.unknownNames));
      }
      return QStringLiteral("没有更新：书架打不开");
    default: break;
  }
  // Both tests are needed: `novels` can be 0 while finished novels were skipped, and the shelf is
  // not empty then.
  if (summary.novels == 0 && summary.skippedFinished.empty()) {
    return QStringLiteral("书架是空的：按“添加”加入小说。");
  }
  QStringList parts;
  if (summary.novels > 0) parts << NewChaptersText(summary, shownNames);
  if (!summary.skippedFinished.empty()) {
    parts << QStringLiteral("跳过了 %1 部已完本的小说（%2）：连续 %3 次更新都没有新章节；"
                            "选中后按“更新所选”仍会更新")
                 .arg(summary.skippedFinished.size())
                 .arg(Names(summary.skippedFinished))
                 .arg(kQuietUpdatesBeforeSkip);
  }
  for (const UpdateSummary::FailedSite& site : summary.failedSites) {
    // A fault in the site's own file takes the place of the general shortfall, since that text
    // names the file and, where known, the line to mend.
    const QString why = site.fileFault.fault != SiteFileFault::kNone
                            ? SiteFileFaultText(site.fileFault, site.file)
                            : ShortfallText(site.why);
    parts << QStringLiteral("站点 %1 失败（%2）：%3").arg(Shown(site.site), Names(site.novels), why);
  }
  for (const UpdateSummary::ChangedSite& site : summary.changedSites) {
    parts << QStringLiteral("网站 %1 改版了：它的页面已不合规则（%2），请在“站点规则”里检查或按“重新识别规则”；"
                            "没有取到的章节下次更新时再取")
                 .arg(Shown(site.site), Names(site.novels));
  }
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    const QString name = Shown(remark.novel);
    switch (remark.kind) {
      case UpdateSummary::RemarkKind::kNote:
        // + binds tighter than <<, so the hint becomes part of this remark and not an entry of its
        // own. It is added for stale and lossy notes only, which a new download can mend.
        parts << QStringLiteral("%1：提示：%2").arg(name, RemarkText(remark.note)) +
                     (remark.note.kind == UpdateRemark::Kind::kStale ||
                              remark.note.kind == UpdateRemark::Kind::kLossy
                          ? QStringLiteral("；选中这部小说按“重新下载”可重新取来")
                          : QString());
        break;
      case UpdateSummary::RemarkKind::kFailed:
        parts << QStringLiteral("%1 失败：%2").arg(name, ShortfallText(remark.why));
        break;
      case UpdateSummary::RemarkKind::kSomeFailed:
        parts << QStringLiteral("%1 未完成：%2").arg(name, ShortfallText(remark.why));
        break;
      case UpdateSummary::RemarkKind::kChanged:
        parts << QStringLiteral("%1：网站修改了第 %2 章 %3")
                     .arg(name)
                     .arg(remark.changed.place)
                     .arg(FromUtf8(remark.changed.title));
        break;
      case UpdateSummary::RemarkKind::kSiteMoved:
        parts << QStringLiteral("%1：网站已搬到 %2；选中这部小说按“迁移…”记下新地址，"
                                "或按“迁移站点…”迁移站点 %3 的全部小说")
                     .arg(name, FromUtf8(remark.text), FromUtf8(remark.site));
        break;
      case UpdateSummary::RemarkKind::kRemoved:
        parts << QStringLiteral("%1：网站删除了“%2”（章节库里保留着）").arg(name, FromUtf8(remark.text));
        break;
      case UpdateSummary::RemarkKind::kChaptersMoved:
        parts << QStringLiteral("%1：%2 章换了新地址，跟着存好，没有重新下载").arg(name).arg(remark.count);
        break;
      case UpdateSummary::RemarkKind::kPageBreaks:
        parts << QStringLiteral("%1：重新取了 %2 章：旧版本把分页章节的上一页末段和下一页首段连在了一起")
                     .arg(name)
                     .arg(remark.count);
        break;
      case UpdateSummary::RemarkKind::kPlaceholder:
        // `count` is the number of the chapter here, not a quantity as in the other remarks that
        // use it.
        parts << QStringLiteral("%1：第 %2 章“%3”是网站的占位页，照原样写入，下次更新时再取")
                     .arg(name)
                     .arg(remark.count)
                     .arg(Shown(remark.text));
        break;
      case UpdateSummary::RemarkKind::kBookKept:
        parts << KeptBookText(name, remark.kept);
        break;
      case UpdateSummary::RemarkKind::kTitlesMissing:
        parts << QStringLiteral("%1：%2 章的页面上找不到标题标记，标题为空")
                     .arg(name)
                     .arg(remark.count);
        break;
      case UpdateSummary::RemarkKind::kReread:
        parts << QStringLiteral("%1：提示：%2 章是旧版 Pagewick 存下的，其文字可能与窗口程序读到的不同，会重新下载")
                     .arg(name)
                     .arg(remark.count);
        break;
    }
  }
  // An interrupted update keeps the parts above for what it did get done; the stop is added as the
  // last one.
  if (summary.outcome == LibraryOutcome::kInterrupted) {
    QString stop = QStringLiteral("已停止");
    if (!summary.cut.empty()) {
      stop += QStringLiteral("：%1 的书籍是小说的开头").arg(Names(summary.cut));
    }
    if (!summary.notRun.empty()) {
      // The first detail follows a colon and the second a comma: with 甲 cut and 乙 not run, "已停止：甲
      // 的书籍是小说的开头，乙 没有更新"; with nothing cut, "已停止：乙 没有更新".
      stop += (summary.cut.empty() ? QStringLiteral("：") : QStringLiteral("，")) +
              QStringLiteral("%1 没有更新").arg(Names(summary.notRun));
    }
    parts << stop;
  }
  return parts.join(QStringLiteral("；"));
}

// An update that was busy or refused counts as failed, since it updated nothing. An interruption
// alone does not, nor do remarks that only inform, such as a changed chapter or a placeholder
// page.
bool HasFailures(const UpdateSummary& summary) {
  if (!summary.failedSites.empty() || !summary.changedSites.empty()) return true;
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    if (remark.kind == UpdateSummary::RemarkKind::kFailed ||
        remark.kind == UpdateSummary::RemarkKind::kSomeFailed ||
        remark.kind == UpdateSummary::RemarkKind::kBookKept) {
      return true;
    }
  }
  return summary.outcome == LibraryOutcome::kBusy || summary.outcome == LibraryOutcome::kRefused;
}

// Follows the order of SummaryText and leaves out reasons that have no detail, so the result can
// be empty.
QString SummaryDetails(const UpdateSummary& summary) {
  QStringList lines;
  if (!summary.detail.empty()) lines << Shown(summary.detail);
  for (const UpdateSummary::FailedSite& site : summary.failedSites) {
    const QString detail = ShortfallDetail(site.why);
    if (!detail.isEmpty()) lines << Shown(site.site) + QStringLiteral("：") + detail;
  }
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    // SummaryText reads `why` for these two kinds only; the other remarks carry no reason to
    // explain.
    if (remark.kind != UpdateSummary::RemarkKind::kFailed &&
        remark.kind != UpdateSummary::RemarkKind::kSomeFailed) {
      continue;
    }
    const QString detail = ShortfallDetail(remark.why);
    if (!detail.isEmpty()) lines << Shown(remark.novel) + QStringLiteral("：") + detail;
  }
  return lines.join(u'\n');
}

}  // namespace pagewick
