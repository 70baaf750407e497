#include "shelf/summary_text.h"

#include <QStringList>

#include "shelf/shelf_text.h"

namespace pagewick {

namespace {

QString Names(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << FromUtf8(name);
  return list.join(QStringLiteral("、"));
}

}  // namespace

QString NewChaptersText(const UpdateSummary& summary) {
  if (summary.withNew.empty()) {
    return summary.novels == 1 ? QStringLiteral("这部小说没有新章节")
                               : QStringLiteral("%1 部小说都没有新章节").arg(summary.novels);
  }
  QStringList names;
  for (const UpdateSummary::Fresh& fresh : summary.withNew) {
    names << QStringLiteral("%1 +%2").arg(FromUtf8(fresh.novel)).arg(fresh.chapters);
  }
  return QStringLiteral("%1 部小说中有 %2 部有新章节：%3")
      .arg(summary.novels)
      .arg(summary.withNew.size())
      .arg(names.join(QStringLiteral("，")));
}

QString SummaryText(const UpdateSummary& summary) {
  switch (summary.outcome) {
    case LibraryOutcome::kBusy:
      return QStringLiteral("没有更新：另一个更新正在进行（%1）").arg(FromUtf8(summary.error));
    case LibraryOutcome::kRefused:
      return QStringLiteral("没有更新：") + FromUtf8(summary.error);
    default: break;
  }
  if (summary.novels == 0) return QStringLiteral("书架是空的：按“添加”加入小说。");
  QStringList parts = {NewChaptersText(summary)};
  for (const UpdateSummary::FailedSite& site : summary.failedSites) {
    parts << QStringLiteral("站点 %1 失败（%2）：%3")
                 .arg(FromUtf8(site.site), Names(site.novels), FromUtf8(site.error));
  }
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    const QString name = FromUtf8(remark.novel);
    switch (remark.kind) {
      case UpdateSummary::RemarkKind::kNote:
        parts << QStringLiteral("%1：提示：%2").arg(name, FromUtf8(remark.text));
        break;
      case UpdateSummary::RemarkKind::kFailed:
        parts << QStringLiteral("%1 失败：%2").arg(name, FromUtf8(remark.text));
        break;
      case UpdateSummary::RemarkKind::kSomeFailed:
        parts << QStringLiteral("%1 未完成：%2").arg(name, FromUtf8(remark.text));
        break;
      case UpdateSummary::RemarkKind::kReread:
        parts << QStringLiteral("%1：提示：%2 章是旧版 Pagewick 存下的，其文字可能与窗口程序读到的不同，会重新下载")
                     .arg(name)
                     .arg(remark.count);
        break;
    }
  }
  if (summary.outcome == LibraryOutcome::kInterrupted) {
    QString stop = QStringLiteral("已停止");
    if (!summary.cut.empty()) {
      stop += QStringLiteral("：%1 的书籍是小说的开头").arg(Names(summary.cut));
    }
    if (!summary.notRun.empty()) {
      stop += (summary.cut.empty() ? QStringLiteral("：") : QStringLiteral("，")) +
              QStringLiteral("%1 没有更新").arg(Names(summary.notRun));
    }
    parts << stop;
  }
  return parts.join(QStringLiteral("；"));
}

bool HasFailures(const UpdateSummary& summary) {
  if (!summary.failedSites.empty()) return true;
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    if (remark.kind != UpdateSummary::RemarkKind::kNote &&
        remark.kind != UpdateSummary::RemarkKind::kReread) {
      return true;
    }
  }
  return summary.outcome == LibraryOutcome::kBusy || summary.outcome == LibraryOutcome::kRefused;
}

}  // namespace pagewick
