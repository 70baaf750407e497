// How the companion names the command that fetches a library novel's
// chapters again, its name ready to paste into a shell.
#include "cli/refetch_advice.h"

#include <gtest/gtest.h>

#include <string>

namespace pagewick {
namespace {

TEST(RefetchAdviceTest, AStaleOrLossyNoteNamesTheRefetchCommand) {
  UpdateRemark stale;
  stale.kind = UpdateRemark::Kind::kStale;
  // The command takes a single range from the first place to the last, so 4, 5 and 9 become 4-9,
  // which also covers 6 to 8; the 12 listed chapters don't show in the text.
  stale.places = {4, 5, 9};
  stale.listed = 12;
  UpdateRemark lossy;
  lossy.kind = UpdateRemark::Kind::kLossy;
  // Only a count is set here, no places, so the expected command has no range after the novel's
  // name.
  lossy.count = 7;
  UpdateRemark recut;
  // A recut remark gives an empty string, with not even the leading "; " that joins the advice to
  // a note.
  recut.kind = UpdateRemark::Kind::kRecut;
  struct {
    UpdateRemark remark;
    std::string novel;
    std::string expected;
  } cases[] = {
      {stale, "北境烽火", "; `pagewick-cli refetch 北境烽火 4-9` fetches them again"},
      {lossy, "It's 北境", "; `pagewick-cli refetch 'It'\\''s 北境'` fetches every character"},
      {recut, "北境烽火", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RefetchCommandText(c.remark, c.novel), c.expected) << c.novel;
  }
}

// Both nouns change with the count: one chapter has "a new address", 24 have "new addresses".
TEST(RefetchAdviceTest, ChaptersFollowedToNewAddressesAreCounted) {
  EXPECT_EQ(MovedChaptersText(1), "1 chapter moved to a new address");
  EXPECT_EQ(MovedChaptersText(24), "24 chapters moved to new addresses");
}

// Within single quotes a shell can't escape a single quote, so it's written by closing the quotes,
// adding \' and opening them again: it's becomes 'it'\''s'. Empty text needs '' or the argument
// would vanish, while Chinese characters need no quotes.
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
