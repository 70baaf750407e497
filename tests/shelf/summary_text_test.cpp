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
  summary.remarks = {{"都市医圣", Kind::kBookKept, "", 0, kept, {}, {}},
                     {"名\u202Etxt.exe", Kind::kPlaceholder, "第5章\x1B[2J", 5, {}, {}, {}},
                     {"都市医圣", Kind::kTitlesMissing, "", 2, {}, {}, {}}};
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

}  // namespace
}  // namespace pagewick
