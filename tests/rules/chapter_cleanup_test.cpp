#include "rules/chapter_cleanup.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "rules/text_blanks.h"
#include "support/reference_cleanup.h"
#include "support/printable.h"

namespace pagewick {
namespace {

using Lines = std::vector<std::string>;

// Lossless GBK of UTF-8 written here.
std::string L(const std::string& utf8) { return Utf8ToLosslessGbk(utf8); }

CleanupRules Rules() {
  CleanupRules rules;
  rules.titlePageCounter = true;
  return rules;
}

TEST(ChapterCleanupTest, TakesTheTrailingPageCounterAndTheBlanksAroundIt) {
  struct {
    std::string title;
    std::string cleaned;
  } cases[] = {
      {"第1章 山路(1/2)", "第1章 山路"},
      {"第1章 山路 (1/2)", "第1章 山路"},
      {"第1章 山路　（1/2）", "第1章 山路"},
      {"第1章 山路[1/3]", "第1章 山路"},
      {"第1章 山路【2/3】", "第1章 山路"},
      {"第1章 山路(第1页)", "第1章 山路"},
      {"第1章 山路（第2页）", "第1章 山路"},
      {"第1章 山路 第1/2页", "第1章 山路"},
      {"第1章 山路（１／２）", "第1章 山路"},
      {"第1章 山路 　(12/30)  ", "第1章 山路"},  // blanks after it go too
      {"第1章 山路(1/2）", "第1章 山路"},         // mixed widths of one bracket
      {"第1章 山路(1/2)(1/2)", "第1章 山路(1/2)"},  // one counter only
      {"(1/2)", ""},
      // Not counters, or not at the end.
      {"第1章 山路(1/2)后记", "第1章 山路(1/2)后记"},
      {"第1章 山路(1/2]", "第1章 山路(1/2]"},
      {"第1章 山路(上)", "第1章 山路(上)"},
      {"第1章 山路(12)", "第1章 山路(12)"},
      {"第1章 山路(/2)", "第1章 山路(/2)"},
      {"第1章 山路(1/)", "第1章 山路(1/)"},
      {"第1章 山路 第1页", "第1章 山路 第1页"},
      {"第1章 山路 1/2页", "第1章 山路 1/2页"},
      {"第1章 山路(第1/2)", "第1章 山路(第1/2)"},
      {"第1章 山路(1/2页)", "第1章 山路(1/2页)"},
      {"第1章", "第1章"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(L(c.cleaned)), Hex(CleanUpChapter(L(c.title), "", Rules()).title)) << c.title;
  }
  // Without the switch the title stays.
  EXPECT_EQ(L("山路(1/2)"), CleanUpChapter(L("山路(1/2)"), "", CleanupRules()).title);
}

TEST(ChapterCleanupTest, RemovesEveryLineHoldingAPhraseWithItsOwnLineEnd) {
  CleanupRules rules;
  rules.dropLines = {L("本站域名"), L("请收藏")};
  struct {
    std::string body;
    std::string cleaned;
    Lines removed;
  } cases[] = {
      {"一\n\r本站域名x\n\r二\n\r", "一\n\r二\n\r", {"本站域名x"}},
      {"一\r\n本站域名\r\n二", "一\r\n二", {"本站域名"}},
      {"一\n请收藏\n二\n", "一\n二\n", {"请收藏"}},
      {"一\r请收藏\r二\r", "一\r二\r", {"请收藏"}},
      {"本站域名\n\r一\r\n请收藏\n二\r请收藏", "一\r\n二\r", {"本站域名", "请收藏", "请收藏"}},
      {"请收藏本站域名\n\r", "", {"请收藏本站域名"}},
      {"一二三", "一二三", {}},
      {"", "", {}},
  };
  for (const auto& c : cases) {
    const CleanedChapter chapter = CleanUpChapter("t", L(c.body), rules);
    EXPECT_EQ(Hex(L(c.cleaned)), Hex(chapter.body)) << c.body;
    Lines removed;
    for (const std::string& line : c.removed) removed.push_back(L(line));
    EXPECT_EQ(removed, chapter.removedLines) << c.body;
  }
  // A phrase is matched on character boundaries only: BE C7 stands in
  // 站 (D5 BE) and the byte after it only from 站's second byte.
  rules.dropLines = {"\xBE\xC7"};
  EXPECT_EQ("\xD5\xBE\xC7\n\r", CleanUpChapter("t", "\xD5\xBE\xC7\n\r", rules).body);
  // A zero byte ends no search.
  rules.dropLines = {L("请收藏")};
  const std::string zero = std::string("a\0b\n", 4) + L("请收藏\n二");
  EXPECT_EQ(std::string("a\0b\n", 4) + L("二"), CleanUpChapter("t", zero, rules).body);
}

// Bodies glued from pieces that make the line and boundary rules hard: line
// ends of every kind, lead bytes before them, full-width spaces that a lead
// byte before them splits, entities, zero bytes; compared with the slow
// reference walk.
TEST(ChapterCleanupTest, LinesAndBlanksFollowTheReferenceWalk) {
  const std::string pieces[] = {"\n", "\r", "\n\r", "\r\n", "\x81", "\xA1", "\xA1\xA1", " ",
                                "&nbsp;", "&emsp;", "\xB1\xBE", "\xD5\xBE", "x", "ab",
                                std::string(1, '\0'), "\x81\x30\x81\x30"};
  const std::vector<std::string> phrases = {"\xB1\xBE", "ab", "\xBE\xD5"};
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    const int count = static_cast<int>(random() % 24);
    for (int k = 0; k < count; ++k) body += pieces[random() % std::size(pieces)];
    CleanupRules rules;
    rules.dropLines = {phrases[random() % phrases.size()], phrases[random() % phrases.size()]};
    // The cleanup gets the bytes as the engine holds them and gives the
    // window's bytes back.
    CleanupRules held = rules;
    for (std::string& phrase : held.dropLines) phrase = WindowBytesToLossless(phrase);
    const CleanedChapter chapter = CleanUpChapter("", WindowBytesToLossless(body), held);
    Lines removed;
    ASSERT_EQ(Hex(reference::DropLines(body, rules.dropLines, &removed)),
              Hex(LosslessGbkToGbk(chapter.body)))
        << Hex(body);
    Lines lines;
    for (const std::string& line : chapter.removedLines) lines.push_back(LosslessGbkToGbk(line));
    ASSERT_EQ(removed, lines) << Hex(body);
    ASSERT_EQ(Hex(reference::Trim(body)), Hex(std::string(TrimBlanks(body)))) << Hex(body);
  }
}

TEST(ChapterCleanupTest, RemovesWordsFromTitleAndBodyAfterTheLines) {
  CleanupRules rules;
  rules.dropLines = {L("广告行")};
  rules.dropText = {L("（本章完）"), L("笔趣")};
  rules.titlePageCounter = true;
  const CleanedChapter chapter =
      CleanUpChapter(L("第3章 笔趣山路 (1/2)"), L("一（本章完）\n\r广告行笔趣\n\r二笔趣"), rules);
  EXPECT_EQ(L("第3章 山路"), chapter.title);
  EXPECT_EQ(L("一\n\r二"), chapter.body);
  EXPECT_EQ(Lines{L("广告行笔趣")}, chapter.removedLines);
}

TEST(ChapterCleanupTest, FindsPlaceholdersByPhraseBeforeAnyRemovalAndByCount) {
  struct {
    const char* name;
    std::string body;
    size_t minimum;
    Placeholder placeholder;
    std::string phrase;
    size_t characters;
  } cases[] = {
      {"phrase", "本章未完，请稍后刷新", 0, Placeholder::kPhrase, "请稍后刷新", 0},
      // The line is removed, the phrase was found first.
      {"phrase on a removed line", "正文\n\r广告 请稍后刷新\n\r", 0, Placeholder::kPhrase,
       "请稍后刷新", 0},
      {"the first phrase of the list wins", "占位 请稍后刷新", 3, Placeholder::kPhrase, "占位", 0},
      {"long enough", "一二三四五", 5, Placeholder::kNone, "", 0},
      {"too short", "一二三四", 5, Placeholder::kTooShort, "", 4},
      // No blank counts, nor a line end; a four-byte code counts once.
      {"blanks", " \t　&nbsp;&emsp;&ensp;一\n\r二\r\n三 　𠮷", 5, Placeholder::kTooShort, "", 4},
      {"four-byte codes", "𠮷𠮷𠮷𠮷𠮷", 5, Placeholder::kNone, "", 0},
      {"ASCII counts", "ab cd", 5, Placeholder::kTooShort, "", 4},
      {"an entity half written counts", "&nbsp", 5, Placeholder::kNone, "", 0},
      // Counted after the removals: the ad line does not count.
      {"after removals", "一二\n\r广告广告广告广告", 3, Placeholder::kTooShort, "", 2},
      {"empty", "", 1, Placeholder::kTooShort, "", 0},
  };
  for (const auto& c : cases) {
    CleanupRules rules;
    rules.placeholders = {L("占位"), L("请稍后刷新")};
    rules.dropLines = {L("广告")};
    rules.minimumCharacters = c.minimum;
    const CleanedChapter chapter = CleanUpChapter(L("很长很长的标题"), L(c.body), rules);
    EXPECT_EQ(c.placeholder, chapter.placeholder) << c.name;
    EXPECT_EQ(L(c.phrase), chapter.placeholderPhrase) << c.name;
    EXPECT_EQ(c.characters, chapter.characters) << c.name;
  }
}

TEST(ChapterCleanupTest, NoRulesLeaveTheChapterAsItCame) {
  const std::string title = L("第1章 山路(1/2) ");
  const std::string body = L("&emsp;一\n\r\n\r 二\r");
  const CleanedChapter chapter = CleanUpChapter(title, body, CleanupRules());
  EXPECT_EQ(title, chapter.title);
  EXPECT_EQ(body, chapter.body);
  EXPECT_TRUE(chapter.removedLines.empty());
  EXPECT_EQ(Placeholder::kNone, chapter.placeholder);
}

TEST(CleanLabelTest, RemovesTagsDecodesEntitiesTrimsAndRemovesWords) {
  CleanupRules rules;
  rules.dropText = {L("(本站)")};
  struct {
    std::string raw;
    std::string label;
  } cases[] = {
      {"<b>第一卷</b> 风起", "第一卷 风起"},
      {" \t　&nbsp;&emsp;第一卷&ensp;　\r\n", "第一卷"},
      {"a&emsp;b&ensp;c", "a\u2003b\u2002c"},
      {"&ldquo;风&rdquo;&amp;&lt;云&gt;&quot;&#183;", "“风”&<云>\"·"},
      {"&#20013;&#x6587;&#X41;&#x20BB7;", "中文A𠮷"},
      {"&#12288;作者&#12288;", "作者"},  // a full-width space, then trimmed
      {"&#0;&#xD800;&#x110000;&#;&#x;&#12", "&#0;&#xD800;&#x110000;&#;&#x;&#12"},
      {"&amp;#20013;", "中"},  // decoded twice, as the chapter cleaning does with &amp;lt;
      {"某某(本站)", "某某"},
      {"<p>第一行<br>\r\n第二行</p>", "第一行\r\n第二行"},
      {"<img src=\"x\">", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(L(c.label)), Hex(CleanLabel(L(c.raw), rules))) << c.raw;
  }
}

}  // namespace
}  // namespace pagewick
