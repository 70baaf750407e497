// How the companion words an update's advice to fetch chapters again: a
// download names its own options, a novel of the library the refetch
// command, its name ready to paste into a shell.
#include "cli/refetch_advice.h"

#include <gtest/gtest.h>

#include <string>

namespace pagewick {
namespace {

TEST(RefetchAdviceTest, EachRunNamesTheCommandThatFetchesAgain) {
  const RefetchAdvice oldRules{RefetchReason::kOldRules, 3, {4, 5, 9}, 12};
  const RefetchAdvice gbk{RefetchReason::kGbkOnly, 7, {}, 12};
  struct {
    RefetchAdvice advice;
    std::string novel;
    std::string expected;
  } cases[] = {
      {oldRules, "",
       "the rules that shape the text changed since 3 of the stored chapters were fetched, and "
       "their pages were not kept (--keep-pages): chapters 4-5, 9 still have the old text; run "
       "again with --fresh to fetch every chapter again, or --refresh 9 to fetch the chapters "
       "from 4 on"},
      {oldRules, "北境烽火",
       "the rules that shape the text changed since 3 of the stored chapters were fetched, and "
       "their pages were not kept: chapters 4-5, 9 still have the old text; `pagewick-cli "
       "refetch 北境烽火 4-9` fetches them again"},
      {gbk, "",
       "7 chapters were stored by an earlier Pagewick in GBK only, so characters GBK lacks show "
       "as \"?\" in them; run again with --fresh to fetch every character"},
      {gbk, "It's 北境",
       "7 chapters were stored by an earlier Pagewick in GBK only, so characters GBK lacks show "
       "as \"?\" in them; `pagewick-cli refetch 'It'\\''s 北境'` fetches every character"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefetchAdviceText(c.advice, c.novel), c.expected) << c.novel;
  }
}

TEST(RefetchAdviceTest, ChaptersFollowedToNewAddressesAreCounted) {
  EXPECT_EQ(MovedChaptersText(1), "1 chapter moved to a new address");
  EXPECT_EQ(MovedChaptersText(24), "24 chapters moved to new addresses");
}

TEST(RefetchAdviceTest, AShellWordIsQuotedOnlyWhenAShellWouldSplitOrExpandIt) {
  struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"北境烽火", "北境烽火"},
      {"novel-2.txt", "novel-2.txt"},
      {"a b", "'a b'"},
      {"$HOME", "'$HOME'"},
      {"it's", "'it'\\''s'"},
      {"*", "'*'"},
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellWord(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace pagewick
