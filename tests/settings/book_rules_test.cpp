/*
 * Checks how a settings file becomes the rules for cleaning chapters and describing a book, and
 * how those rules are turned back into text. Phrase splitting is tested on plain strings; the
 * other tests write bytes to a setup.ini in a temporary folder and parse it through ReadBookRules.
 * Some inputs are GBK and some UTF-8, since both must give the same kind of phrases. The last
 * tests compare the rule texts, which should differ only when the rules act differently.
 */
#include "settings/book_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "support/printable.h"

namespace pagewick {
namespace {

using Phrases = std::vector<std::string>;

// Unlike Utf8ToGbk, this keeps characters GBK lacks as codes that LosslessGbkToUtf8 can turn back,
// so expected values can hold them.
std::string L(const std::string& utf8) { return Utf8ToLosslessGbk(utf8); }

TEST(SplitPhrasesTest, SplitsAtBarsOnCharacterBoundariesAndDropsEmptyPhrases) {
  struct {
    std::string value;
    Phrases phrases;
  } cases[] = {
      {"a|b", {"a", "b"}},
      {"|a||b|", {"a", "b"}},
      {" a | b ", {" a ", " b "}},  // literal text: blanks stay
      {"", {}},
      {"|||", {}},
      // 亅 is 81 7C: its second byte is no bar.
      {"\x81\x7C|x", {"\x81\x7C", "x"}},
      {"x|\x81\x7C", {"x", "\x81\x7C"}},
      // A four-byte code (U+20BB7) holds no bar either.
      {L("\xF0\xA0\xAE\xB7|y"), {L("\xF0\xA0\xAE\xB7"), "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.phrases, SplitPhrases(c.value)) << Hex(c.value);
}

class BookRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/pagewick-book-rules-XXXXXX";
    // The closing slash lets tests append a file name directly.
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  // Each call replaces the previous setup.ini, so a test can read many contents in turn, but only
  // the last one remains on disk.
  BookRules Read(const std::string& bytes) {
    const std::string path = folder_ + "setup.ini";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is opened for reading. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return ReadBookRules(IniFile(path));
  }
  std::string folder_;
};

TEST_F(BookRulesTest, ReadsTheThreeSectionsOfAGbkFile) {
  const BookRules rules = Read(Utf8ToGbk(
      "[配置文件]\r\n删除行=窗口的键\r\n"
      "[净化]\r\n删除行=本站域名|请收藏\r\n删除文字=||广告|\r\n标题去页码=1\r\n去重=1\r\n倒序=1\r\n"
      "占位文字=本章未完|请稍后刷新\r\n最少字数=50\r\n"
      "[分卷]\r\n卷名开始=<dt>\r\n卷名结束=</dt>\r\n"
      "[书籍]\r\n作者开始=作者：\r\n作者结束=</p>\r\n简介开始=<div id=\"intro\">\r\n"
      "简介结束=</div>\r\n封面开始=<img src=\"\r\n封面结束=\"\r\n保留已删章节=1\r\n"
      "状态开始=状态：\r\n状态结束=</span>\r\n"));
  // The 删除行 of 配置文件 must not appear here, though the key has the same name.
  EXPECT_EQ((Phrases{Utf8ToGbk("本站域名"), Utf8ToGbk("请收藏")}), rules.cleanup.dropLines);
  EXPECT_EQ((Phrases{Utf8ToGbk("广告")}), rules.cleanup.dropText);
  EXPECT_TRUE(rules.cleanup.titlePageCounter);
  EXPECT_TRUE(rules.cleanup.dedupe);
  EXPECT_TRUE(rules.cleanup.newestFirst);
  EXPECT_EQ((Phrases{Utf8ToGbk("本章未完"), Utf8ToGbk("请稍后刷新")}), rules.cleanup.placeholders);
  EXPECT_EQ(50u, rules.cleanup.minimumCharacters);
  EXPECT_FALSE(rules.cleanup.empty());
  EXPECT_EQ("<dt>", rules.volume.start);
  EXPECT_EQ("</dt>", rules.volume.end);
  EXPECT_EQ(Utf8ToGbk("作者："), rules.author.start);
  EXPECT_EQ("</p>", rules.author.end);
  EXPECT_EQ("<div id=\"intro\">", rules.description.start);
  EXPECT_EQ("</div>", rules.description.end);
  EXPECT_EQ("<img src=\"", rules.cover.start);
  EXPECT_EQ("\"", rules.cover.end);
  EXPECT_TRUE(rules.keepRemoved);
  EXPECT_EQ(Utf8ToGbk("状态："), rules.status.start);
  EXPECT_EQ("</span>", rules.status.end);
}

TEST_F(BookRulesTest, AUtf8FileKeepsEveryCharacterWhereTheWindowsReadingGivesAQuestionMark) {
  // 𠮷 (U+20BB7) and ₩ (U+20A9) are not in GBK.
  const std::string path = folder_ + "setup.ini";
  const BookRules rules = Read("[净化]\n删除文字=𠮷野家|₩\n[书籍]\n作者开始=𠮷\n作者结束=₩\n");
  EXPECT_EQ((Phrases{L("𠮷野家"), L("₩")}), rules.cleanup.dropText);
  EXPECT_EQ("\xF0\xA0\xAE\xB7", LosslessGbkToUtf8(rules.author.start));
  EXPECT_EQ("\xE2\x82\xA9", LosslessGbkToUtf8(rules.author.end));
  // What the window reads stays as it was.
  EXPECT_EQ("?", IniFile(path).ReadString(kBookSection, kAuthorStartKey, ""));
}

TEST_F(BookRulesTest, ABadNumberCountsAsAbsent) {
  struct {
    std::string value;
    // Blanks around the digits are accepted, but a sign, an inner blank or a letter makes the
    // whole value 0. 1000000000 is the largest number taken; one more gives 0, as does a value too
    // long for an integer.
    size_t minimum;
    // Switches follow the same number rule, and any number above zero turns them on, so 120 does
    // too.
    bool on;
  } cases[] = {
      {"1", 1, true},     {"0", 0, false},    {"120", 120, true}, {" 7 ", 7, true},
      {"abc", 0, false},  {"-5", 0, false},   {"+5", 0, false},   {"5x", 0, false},
      {"1 0", 0, false},  {"", 0, false},     {"1000000000", 1000000000, true},
      {"1000000001", 0, false},               {"99999999999999999999999", 0, false},
  };
  for (const auto& c : cases) {
    const BookRules rules =
        Read("[净化]\n最少字数=" + c.value + "\n标题去页码=" + c.value + "\n去重=" + c.value + "\n");
    EXPECT_EQ(c.minimum, rules.cleanup.minimumCharacters) << c.value;
    EXPECT_EQ(c.on, rules.cleanup.titlePageCounter) << c.value;
    EXPECT_EQ(c.on, rules.cleanup.dedupe) << c.value;
    EXPECT_EQ(c.on, Read("[书籍]\n保留已删章节=" + c.value + "\n").keepRemoved) << c.value;
  }
  // The switch of 书籍 is read in 书籍 only.
  EXPECT_FALSE(Read("[净化]\n保留已删章节=1\n").keepRemoved);
  EXPECT_TRUE(Read("").cleanup.empty());
  // A lone bar splits into no phrases and x counts as 0, so a section with keys can still hold no
  // rule.
  EXPECT_TRUE(Read("[净化]\n删除行=|\n最少字数=x\n").cleanup.empty());
  // A start marker without its end does not enable the pair.
  EXPECT_FALSE(Read("[分卷]\n卷名开始=<dt>\n").volume.enabled());
}

// 地址分组 names a group of the link pattern: a whole number from 1 to 99.
// It shapes the list, not a chapter's text, so only the book's text names it.
TEST_F(BookRulesTest, TheAddressGroupIsAGroupNumber) {
  struct {
    std::string value;
    // 0 means that no group is named; 100 falls back to it instead of being cut to 99.
    size_t group;
  } cases[] = {{"1", 1}, {"2", 2}, {" 3 ", 3}, {"99", 99}, {"100", 0},
               {"0", 0}, {"-1", 0}, {"x", 0},  {"", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Read("[净化]\n地址分组=" + c.value + "\n").cleanup.addressGroup, c.group) << c.value;
  }
  const BookRules rules = Read("[净化]\n地址分组=2\n");
  EXPECT_TRUE(rules.cleanup.empty());
  EXPECT_EQ(CleanupRulesText(rules.cleanup), CleanupRulesText(BookRules().cleanup));
  // The line is added at the end and only when a group is set, so books without one keep their
  // text.
  EXPECT_EQ(BookRulesText(rules), BookRulesText(BookRules()) + Utf8ToGbk("地址分组=2\n"));
  EXPECT_EQ(Read("[配置文件]\n地址分组=2\n").cleanup.addressGroup, 0u);
}

TEST_F(BookRulesTest, TheTextOfTheRulesChangesOnlyWithWhatTheyDo) {
  const std::string base = "[净化]\n删除行=a|b\n最少字数=10\n[分卷]\n卷名开始=<dt>\n卷名结束=</dt>\n";
  const BookRules rules = Read(base);
  // Unset phrase lists and switches are still written, as an empty value or 0, in a fixed order.
  EXPECT_EQ(Utf8ToGbk("删除行=a|b\n删除文字=\n标题去页码=0\n去重=0\n占位文字=\n最少字数=10\n"),
            CleanupRulesText(rules.cleanup));
  // The book's text begins with the cleanup text. Unset markers of author, description and cover
  // appear empty, while 状态开始, 地址分组 and 保留已删章节 have no line here.
  EXPECT_EQ(CleanupRulesText(rules.cleanup) +
                Utf8ToGbk("卷名开始=<dt>\n卷名结束=</dt>\n作者开始=\n作者结束=\n简介开始=\n"
                          "简介结束=\n封面开始=\n封面结束=\n"),
            BookRulesText(rules));
  // The same rules written otherwise give the same text.
  EXPECT_EQ(BookRulesText(rules),
            BookRulesText(Read("[分卷]\n卷名结束=</dt>\n卷名开始=<dt>\n[净化]\n"
                               "删除行=|a||b\n删除文字=\n最少字数=10\n去重=x\n")));
  EXPECT_NE(BookRulesText(rules), BookRulesText(Read(base + "[书籍]\n作者开始=x\n")));
  // Author markers change the book's text only, so the cleanup text has to stay equal.
  EXPECT_EQ(CleanupRulesText(rules.cleanup),
            CleanupRulesText(Read(base + "[书籍]\n作者开始=x\n").cleanup));
  // Keeping removed chapters shapes the book, not a chapter's text.
  EXPECT_EQ(BookRulesText(rules) + Utf8ToGbk("保留已删章节=1\n"),
            BookRulesText(Read(base + "[书籍]\n保留已删章节=1\n")));
  EXPECT_EQ(CleanupRulesText(rules.cleanup),
            CleanupRulesText(Read(base + "[书籍]\n保留已删章节=1\n").cleanup));
  // Only the minimum differs, 11 against 10, and that alone must change the text.
  EXPECT_NE(CleanupRulesText(rules.cleanup),
            CleanupRulesText(Read("[净化]\n删除行=a|b\n最少字数=11\n").cleanup));
}

}  // namespace
}  // namespace pagewick
