#include "rules/chapter_link_report.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace pagewick {
namespace {

SiteRules Rules(const char* start, const char* end) {
  SiteRules rules;
  rules.chapterPrefix = "http://h";
  rules.chapterStart = start;
  rules.chapterEnd = end;
  return rules;
}

TEST(LinkReportTest, AddressesDuplicatesAndLinksBrokenAcrossLines) {
  const std::string region =
      "<a href=/1>x</a>\r\n<a href=/2>\r\n<a href=\r\n/3>\r\n<a href=/1>\r\n<a href=/2>\r\n"
      "<a href=/4\x85>";
  const LinkAnalysis analysis = AnalyzeChapterLinks(region, Rules("<a href=", ">"));
  EXPECT_EQ(analysis.addresses,
            (std::vector<std::string>{"http://h/1", "http://h/2", "http://h/1", "http://h/2"}));
  EXPECT_EQ(analysis.duplicates, 2u);
  EXPECT_EQ(analysis.duplicateExamples, (std::vector<std::string>{"http://h/1", "http://h/2"}));
  EXPECT_EQ(analysis.brokenAcrossLines, 2u);  // the CR LF before /3 and the 0x85 after /4
}

TEST(LinkReportTest, BlocksOfLinksThatStandTwice) {
  struct {
    const char* links;  // one letter per link
    std::vector<RepeatedBlock> blocks;
  } cases[] = {
      {"", {}},
      {"abcdef", {}},
      {"abca", {}},  // one link again is no block
      // The newest chapters above the full list, in list order and newest first.
      {"efabcdef", {{1, 7, 2, false}}},
      {"feabcdef", {{1, 7, 2, true}}},
      // The newest below the full list.
      {"abcdefdef", {{4, 7, 3, false}}},
      // The whole list twice, and two blocks with a new link between them.
      {"abcabc", {{1, 4, 3, false}}},
      {"abcdxabycd", {{1, 6, 2, false}, {3, 9, 2, false}}},
      // A run that turns round is two blocks.
      {"abcdabdc", {{1, 5, 2, false}, {3, 7, 2, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.links);
    std::vector<std::string> addresses;
    for (const char* p = c.links; *p; ++p) addresses.push_back(std::string("http://h/") + *p);
    const std::vector<RepeatedBlock> blocks = FindRepeatedBlocks(addresses);
    ASSERT_EQ(blocks.size(), c.blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(blocks[i].first, c.blocks[i].first);
      EXPECT_EQ(blocks[i].again, c.blocks[i].again);
      EXPECT_EQ(blocks[i].count, c.blocks[i].count);
      EXPECT_EQ(blocks[i].reversed, c.blocks[i].reversed);
    }
  }
  // The analysis of a region carries them.
  const LinkAnalysis analysis =
      AnalyzeChapterLinks("<a href=/3><a href=/1><a href=/2><a href=/3>", Rules("<a href=", ">"));
  ASSERT_EQ(analysis.repeatedBlocks.size(), 0u);
  const LinkAnalysis twice = AnalyzeChapterLinks(
      "<a href=/2><a href=/3><a href=/1><a href=/2><a href=/3>", Rules("<a href=", ">"));
  ASSERT_EQ(twice.repeatedBlocks.size(), 1u);
  EXPECT_EQ(twice.repeatedBlocks[0].again, 4u);
}

TEST(LinkReportTest, ABadPatternGivesTheLibrarysMessage) {
  try {
    AnalyzeChapterLinks("<a>", Rules("(", "x"));
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), "TPerlRegEx.Compile() - Error in regex at offset 5: missing closing parenthesis");
  }
}

TEST(LinkReportTest, WarningsAboutACleanedChapter) {
  struct {
    std::string title, body;
    bool emptyTitle, emptyBody;
    size_t tags, entities, questions;
    bool wrongEncoding;
  } cases[] = {
      {"T", "plain text", false, false, 0, 0, 0, false},
      {"", "", true, true, 0, 0, 0, false},
      {"T", "a <b> </i> <!-- 1 < 2 > 0", false, false, 3, 0, 0, false},
      {"T", "&copy; &#8220; &amp &x; &toolongname1234;", false, false, 0, 3, 0, false},
      {"T", "????????", false, false, 0, 0, 8, true},
      {"?", "a long text with a few ? marks in it, which is normal???", false, false, 0, 0, 5, false},
      // After a lead byte: "?" and "<" cannot be its second byte, so they count.
      {"\x81?", "\xB0<b>\xB0\xA1", false, false, 1, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " | " + c.body);
    const TextWarnings w = WarnAboutChapter(c.title, c.body);
    EXPECT_EQ(w.emptyTitle, c.emptyTitle);
    EXPECT_EQ(w.emptyBody, c.emptyBody);
    EXPECT_EQ(w.tagsLeft, c.tags);
    EXPECT_EQ(w.entitiesLeft, c.entities);
    EXPECT_EQ(w.questionMarks, c.questions);
    EXPECT_EQ(w.likelyWrongEncoding, c.wrongEncoding);
  }
}

}  // namespace
}  // namespace pagewick
