// Which chapters of a list seen before a renumbering or a move are the
// chapters at new addresses of the list now, and the link titles they are
// known by.
#include "rules/moved_chapters.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/lossless_gbk.h"

namespace pagewick {
namespace {

using Moves = std::vector<std::pair<std::string, std::string>>;

// "a1:T1 a2:T2" as entries; "a3:" has no title.
std::vector<ListEntry> Entries(const std::string& text) {
  std::vector<ListEntry> entries;
  size_t start = 0;
  // An empty text gives no entries. Words must be parted by one blank: a second one in a row would
  // make an empty word, and so an entry with no address and no title.
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const size_t colon = word.find(':');
    // A word without a colon also works: npos + 1 wraps to 0, so the whole word becomes both
    // address and title. The `held` lists below rely on this, as they name bare addresses.
    entries.push_back({word.substr(0, colon), word.substr(colon + 1)});
    start = end + 1;
  }
  return entries;
}

// Titles alone do not settle a move. In "renumbered and grown" T1 stands at b1 and b4, and a1 goes
// to b1, at its old place. Among the twins, a2 and a4 are both Y between two X and get no move,
// while a5 and b5, each the X that ends its list, pair up.
TEST(MovedChaptersTest, TheSameTitleAtTheSamePlaceOrBetweenTheSameNeighbours) {
  struct {
    const char* name;
    std::string before, now;
    std::string held;  // addresses of `now` the store holds, blank-separated
    // Old address first, new address second. The vectors are compared whole, so the order of the
    // moves counts too.
    Moves expected;
  } cases[] = {
      {"renumbered", "a1:T1 a2:T2 a3:T3", "b1:T1 b2:T2 b3:T3", "", {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}}},
      {"renumbered with a new one in between", "a1:T1 a2:T2 a3:T3", "b1:T1 b9:T9 b2:T2 b3:T3", "",
       {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}}},
      {"renumbered and grown", "a1:T1 a2:T2", "b1:T1 b2:T2 b3:T3 b4:T1", "",
       {{"a1", "b1"}, {"a2", "b2"}}},
      {"grown, one found by its neighbour past the end of the list before",
       "a1:T1 a2:T2 a3:T3", "b1:T1 b9:T9 b8:T8 b2:T2 b3:T3", "",
       {{"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}}},
      {"renumbered with one removed", "a1:T1 a2:T2 a3:T3", "b1:T1 b3:T3", "",
       {{"a1", "b1"}, {"a3", "b3"}}},
      {"only some moved", "a1:T1 a2:T2 a3:T3", "a1:T1 b2:T2 a3:T3", "a1 a3", {{"a2", "b2"}}},
      {"another title is another chapter", "a1:T1 a2:T2", "a1:T1 b2:T5", "a1", {}},
      {"a title kept by an address still listed", "a1:T1 a2:T2", "a1:T1 a2:T2 b3:T2", "a1 a2", {}},
      {"untitled links are never matched", "a1: a2:", "b1: b2:", "", {}},
      {"twins between the same neighbours are left", "a1:X a2:Y a3:X a4:Y a5:X",
       "n0:N b1:X b2:Y b3:X b4:Y b5:X", "", {{"a5", "b5"}}},
      {"nothing before", "", "b1:T1", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unordered_set<std::string> held;
    for (const ListEntry& entry : Entries(c.held.empty() ? "" : c.held)) held.insert(entry.address);
    // The predicate is true for an address the store does not hold. With "a1 a3" held, b2 is the
    // one address of `now` it lets through.
    const Moves moves = MovedChapters(Entries(c.before), Entries(c.now), [&](const std::string& a) {
      return held.count(a) == 0;
    });
    EXPECT_EQ(moves, c.expected);
  }
}

TEST(MovedChaptersTest, AListTextReadsBackAndALinkTitleIsItsCleanedText) {
  const std::vector<ListEntry> entries = {{"/b/1.html", "第1章 起"}, {"/b/2.html", ""}};
  const std::string text = ListEntriesText(entries);
  EXPECT_EQ(text, "/b/1.html\t第1章 起\n/b/2.html\t\n");
  const std::vector<ListEntry> back = ParseListEntries(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].address, "/b/2.html");
  EXPECT_EQ(back[0].title, "第1章 起");
  // An entry counts once its line end is there: the second line lacks one, as in a text cut off
  // while being written, and is dropped.
  EXPECT_EQ(ParseListEntries("/b/1.html\tA\n/b/2.html\tcut").size(), 1u);

  struct {
    std::string region;
    // Byte position in `region` where the link's tag opens, 4 being just behind "<li>". It is
    // applied after the conversion to GBK, so the text before it must be ASCII for the position to
    // hold.
    size_t offset;
    std::string expected;
  } cases[] = {
      {"<li><a href=\"/1.html\">第1章</a></li>", 4, "第1章"},
      {"<a href=\"/1.html\"><span>第2章</span>  远行 </A>", 0, "第2章  远行"},
      {"<a href=\"/1.html\">no end", 0, ""},
      {"<a href=\"/1.html\">" + std::string(2000, 'x') + "</a>", 0, ""},
      {"<a href", 0, ""},
      {"x", 9, ""},
  };
  for (const auto& c : cases) {
    // The engine's text form: lossless GBK.
    EXPECT_EQ(LinkTitle(Utf8ToLosslessGbk(c.region), c.offset, CleanupRules()),
              Utf8ToLosslessGbk(c.expected))
        << c.region;
  }
}

}  // namespace
}  // namespace pagewick
