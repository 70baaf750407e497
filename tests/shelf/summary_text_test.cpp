// The shelf's words for what an update found, as the user reads them.
#include "shelf/summary_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pagewick {
namespace {

// A changed site, a book left as it was, a placeholder and titles without
// their markers are each said, and names from outside cannot turn the
// line around.
TEST(SummaryTextTest, WhatASiteChangeLeftIsSaidAndNamesShowAsTheyAre) {
  UpdateSummary summary;
  summary.outcome = LibraryOutcome::kSomeFailed;
  summary.novels = 2;
  summary.changedSites = {{"www.example.com", {"都市医圣"}}};
  KeptBook kept;
  kept.chapters = 40;
  kept.wanted = 36;
  kept.place = 37;
  kept.title = "第三十七章 破局";
  kept.failure.place = 37;
  kept.failure.misfit = BodyMisfit::kStartMissing;
  using Kind = UpdateSummary::RemarkKind;
  summary.remarks = {{"都市医圣", Kind::kBookKept, "", 0, kept, {}, {}, {}, {}},
                     {"名\u202Etxt.exe", Kind::kPlaceholder, "第5章\x1B[2J", 5, {}, {}, {}, {}, {}},
                     {"都市医圣", Kind::kTitlesMissing, "", 2, {}, {}, {}, {}, {}}};
  const QString text = SummaryText(summary);
  const QString expected = QString::fromUtf8(
      "2 部小说都没有新章节；"
      "网站 www.example.com 改版了：它的页面已不合规则（都市医圣），请在“站点规则”里检查或按“重新识别规则”；"
      "没有取到的章节下次更新时再取；"
      "都市医圣：书籍保持原样（40 章），没有写成只有 36 章的书：第 37 章“第三十七章 破局”"
      "页面上找不到正文开始标记，下次更新时再试；"
      "名\\u202Etxt.exe：第 5 章“第5章\\x1B[2J”是网站的占位页，照原样写入，下次更新时再取；"
      "都市医圣：2 章的页面上找不到标题标记，标题为空");
  EXPECT_EQ(text.toStdString(), expected.toStdString());
  EXPECT_TRUE(HasFailures(summary));
}

// What a site did to a novel's chapters, and the action that answers it,
// in the shelf's words.
TEST(SummaryTextTest, ChangedMovedAndRemovedChaptersNameTheShelfsActions) {
  UpdateSummary summary;
  summary.novels = 1;
  using Kind = UpdateSummary::RemarkKind;
  const auto remark = [](Kind kind) {
    UpdateSummary::Remark made;
    made.novel = "甲";
    made.kind = kind;
    return made;
  };
  UpdateSummary::Remark changed = remark(Kind::kChanged);
  changed.changed = {9, "第9章 夜行"};
  UpdateSummary::Remark moved = remark(Kind::kSiteMoved);
  moved.text = "https://b.example/1/";
  moved.site = "a.example";
  UpdateSummary::Remark renumbered = remark(Kind::kChaptersMoved);
  renumbered.count = 24;
  UpdateSummary::Remark removed = remark(Kind::kRemoved);
  removed.text = "第5章 起";
  removed.count = 5;
  summary.remarks = {changed, moved, renumbered, removed};
  EXPECT_EQ(SummaryText(summary).toStdString(),
            "这部小说没有新章节；甲：网站修改了第 9 章 第9章 夜行；"
            "甲：网站已搬到 https://b.example/1/；选中这部小说按“迁移…”记下新地址，"
            "或按“迁移站点…”迁移站点 a.example 的全部小说；"
            "甲：24 章换了新地址，跟着存好，没有重新下载；"
            "甲：网站删除了“第5章 起”（章节库里保留着）");
  EXPECT_FALSE(HasFailures(summary));
}

// Finished novels left out are counted and named with the action that
// still updates them, also when they were all the update had.
TEST(SummaryTextTest, FinishedNovelsLeftOutNameTheActionThatTakesThem) {
  UpdateSummary summary;
  summary.novels = 2;
  summary.withNew = {{"乙", 3}};
  summary.skippedFinished = {"甲", "丙"};
  EXPECT_EQ(SummaryText(summary).toStdString(),
            "2 部小说中有 1 部有新章节：乙 +3；"
            "跳过了 2 部已完本的小说（甲、丙）：连续 7 次更新都没有新章节；选中后按“更新所选”仍会更新");
  summary.novels = 0;
  summary.withNew.clear();
  summary.skippedFinished = {"甲"};
  EXPECT_EQ(SummaryText(summary).toStdString(),
            "跳过了 1 部已完本的小说（甲）：连续 7 次更新都没有新章节；选中后按“更新所选”仍会更新");
  EXPECT_FALSE(HasFailures(summary));
  summary.skippedFinished.clear();
  EXPECT_EQ(SummaryText(summary).toStdString(), "书架是空的：按“添加”加入小说。");
}

}  // namespace
}  // namespace pagewick
