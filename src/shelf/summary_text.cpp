#include "shelf/summary_text.h"

#include <QStringList>

#include "shelf/outcome_text.h"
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
    case LibraryOutcome::kBusy: return QStringLiteral("没有更新：另一个更新正在进行，等它结束再试");
    case LibraryOutcome::kRefused:
      if (!summary.unknownNames.empty()) {
        return QStringLiteral("没有更新：书架上没有小说 %1").arg(Names(summary.unknownNames));
      }
      return QStringLiteral("没有更新：书架打不开");
    default: break;
  }
  if (summary.novels == 0) return QStringLiteral("书架是空的：按“添加”加入小说。");
  QStringList parts = {NewChaptersText(summary)};
  for (const UpdateSummary::FailedSite& site : summary.failedSites) {
    parts << QStringLiteral("站点 %1 失败（%2）：%3")
                 .arg(FromUtf8(site.site), Names(site.novels), ShortfallText(site.why));
  }
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    const QString name = FromUtf8(remark.novel);
    switch (remark.kind) {
      case UpdateSummary::RemarkKind::kNote:
        parts << QStringLiteral("%1：提示：%2").arg(name, RemarkText(remark.note));
        break;
      case UpdateSummary::RemarkKind::kFailed:
        parts << QStringLiteral("%1 失败：%2").arg(name, ShortfallText(remark.why));
        break;
      case UpdateSummary::RemarkKind::kSomeFailed:
        parts << QStringLiteral("%1 未完成：%2").arg(name, ShortfallText(remark.why));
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
    if (remark.kind != UpdateSummary::RemarkKind::kNote) return true;
  }
  return summary.outcome == LibraryOutcome::kBusy || summary.outcome == LibraryOutcome::kRefused;
}

QString SummaryDetails(const UpdateSummary& summary) {
  QStringList lines;
  if (!summary.error.empty()) lines << FromUtf8(summary.error);
  for (const UpdateSummary::FailedSite& site : summary.failedSites) {
    if (!site.error.empty()) lines << FromUtf8(site.site) + QStringLiteral("：") + FromUtf8(site.error);
  }
  for (const UpdateSummary::Remark& remark : summary.remarks) {
    if (remark.kind != UpdateSummary::RemarkKind::kNote && !remark.text.empty()) {
      lines << FromUtf8(remark.novel) + QStringLiteral("：") + FromUtf8(remark.text);
    }
  }
  return lines.join(u'\n');
}

}  // namespace pagewick
