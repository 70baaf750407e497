/*
 * Checks how saved rules are turned into text and read back. ShapingRulesText writes the settings
 * that affect a chapter's text, SavedRulesText adds stale strings to that, and SplitSavedRules
 * takes the two apart again. The last test feeds such texts to JoinedPagesWithoutLines, which
 * judges from the saved text alone how pages were joined.
 */
#include "store/stored_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagewick {
namespace {

TEST(StoredRulesTest, StaleAddressesComeBackByteForByte) {
  const SiteRules rules = DefaultSiteRules();
  // The round trip starts from real shaping text, so the split has to find where the rules end and
  // the stale strings begin.
  const std::string shaping = ShapingRulesText(rules, PagingRules{}, EncodingChoice::kRules);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"http://a/1.html"},
      // A GBK second byte 0x5C ("\"), LF and CR at the start, middle and end.
      {"\x5C\x5C/a\xB1\x5C", "\nx\ry\n", "a\\nb\r", "old text=\n"},
  };
  for (const auto& stale : cases) {
    // The sizes 0, 1 and 4 differ, so the number alone tells which case failed.
    SCOPED_TRACE(stale.size());
    std::vector<std::string> back;
    EXPECT_EQ(SplitSavedRules(SavedRulesText(shaping, stale), &back), shaping);
    EXPECT_EQ(back, stale);
  }
}

// A stale line counts only at the start of a line and after at least one line of rules. Once one
// is found, later rule lines join neither result: in the last row "form=x" is dropped, leaving
// "form=gbk\n" and the strings a and b.
TEST(StoredRulesTest, ATextWithoutStaleLinesIsTheShapingItself) {
  struct {
    std::string saved;
    std::string shaping;
    std::vector<std::string> stale;
  } cases[] = {
      {"", "", {}},
      {"form=gbk\nline break=old text=x\n", "form=gbk\nline break=old text=x\n", {}},
      {"old text=a\n", "old text=a\n", {}},  // not after a line of rules
      {"form=gbk\nold text=a", "form=gbk\n", {"a"}},  // the last line without its LF
      {"form=gbk\nold text=a\nform=x\nold text=b\n", "form=gbk\n", {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    std::vector<std::string> stale;
    EXPECT_EQ(SplitSavedRules(c.saved, &stale), c.shaping);
    EXPECT_EQ(stale, c.stale);
  }
}

TEST(StoredRulesTest, OnlyWhatShapesTheTextChangesTheShaping) {
  const SiteRules base = DefaultSiteRules();
  const std::string shaping = ShapingRulesText(base, PagingRules{}, EncodingChoice::kRules);
  struct {
    const char* change;
    bool shapes;
  } cases[] = {{"list start", false}, {"chapter start", false}, {"novel name", false},
               {"title start", true}, {"body end", true},       {"line break", true},
               {"site encoding", true}, {"chapter next", true}, {"encoding choice", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Each row starts from a fresh copy and changes one setting. A name that matches no branch
    // below changes nothing, so a row expecting false would pass without testing anything.
    SiteRules rules = base;
    PagingRules paging;
    EncodingChoice encoding = EncodingChoice::kRules;
    const std::string what = c.change;
    if (what == "list start") rules.listStart = "<ul>";
    if (what == "chapter start") rules.chapterStart = "<a href=\"";
    if (what == "novel name") rules.novelName = "x";
    if (what == "title start") rules.titleStart = "<h1>";
    if (what == "body end") rules.bodyEnd = "</div>";
    if (what == "line break") rules.lineBreak = "<br/>\n";
    // Flipping the flag makes a difference whatever the default is.
    if (what == "site encoding") rules.utf8 = !rules.utf8;
    if (what == "chapter next") paging.chapter = {"<a id=\"n\" href=\"", "\">"};
    if (what == "encoding choice") encoding = EncodingChoice::kAuto;
    EXPECT_EQ(ShapingRulesText(rules, paging, encoding) != shaping, c.shapes);
  }
}

// Only rules that followed a chapter's pages, saved before pages were
// joined as lines, gave chapters that ran two pages' paragraphs into one;
// a marker value cannot pass for the line that says otherwise.
TEST(StoredRulesTest, TellsRulesThatJoinedPagesWithoutLines) {
  const SiteRules site = DefaultSiteRules();
  PagingRules paged;
  paged.chapter.start = "<a id=\"next\" href=\"";
  paged.chapter.end = "\">";
  PagingRules trick = paged;
  // The LF inside this value puts the marker's words at the start of a line if the value is
  // written unescaped.
  trick.chapter.end = "\">\npages joined=lines";
  // Imitates an older save by cutting the last marker, if it starts a line. In "form=gbk\npages
  // joined=lines\n" it is found at 9, text[8] is LF, and 19 characters go.
  const auto without = [](std::string text) {
    const std::string line = "pages joined=lines\n";
    const size_t at = text.rfind(line);
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) text.erase(at, line.size());
    return text;
  };
  const std::string pagedNow = ShapingRulesText(site, paged, EncodingChoice::kRules);
  struct {
    const char* what;
    std::string saved;
    bool joinedWithoutLines;
  } cases[] = {
      {"paged, now", pagedNow, false},
      {"paged, before", without(pagedNow), true},
      {"one page, now", ShapingRulesText(site, PagingRules{}, EncodingChoice::kRules), false},
      {"a marker with the line in it", without(ShapingRulesText(site, trick, EncodingChoice::kRules)),
       true},
      {"nothing saved", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinedPagesWithoutLines(c.saved), c.joinedWithoutLines) << c.what;
  }
}

}  // namespace
}  // namespace pagewick
