/*
 * Checks how repeated chapter links are reduced to one place each, and how a page region becomes a
 * chapter list. The KeptPlaces tests turn short runs of numbers or letters into address lists and
 * compare the places that survive. The ReadChapterList tests build HTML from the fixture's links
 * and headings, then follow each address through three results: the chapters, the volumes they
 * point into by index, and the duplicates left out. Places in the page and places in the finished
 * list are numbered separately, and the expectations rely on that difference.
 */
#include "rules/chapter_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "rules/chapter_link_scanner.h"

namespace pagewick {
namespace {

using Numbers = std::vector<int>;

std::string L(const std::string& utf8) { return Utf8ToLosslessGbk(utf8); }

// Both ends are included, and the direction follows their order: Range(4, 6) is 4, 5, 6 and
// Range(12, 10) is 12, 11, 10. Equal ends give one number, so the result is never empty.
Numbers Range(int from, int to) {
  Numbers numbers;
  for (int n = from; from <= to ? n <= to : n >= to; from <= to ? ++n : --n) numbers.push_back(n);
  return numbers;
}

Numbers Join(std::initializer_list<Numbers> parts) {
  Numbers all;
  for (const Numbers& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The kept list, and every place pointing at a kept place of its address.
Numbers Kept(const Numbers& list) {
  std::vector<std::string> addresses;
  // The book's part is the same in every address, so only the last number tells chapters apart.
  for (int n : list) addresses.push_back("/book/12345/" + std::to_string(n) + ".html");
  const std::vector<size_t> kept = KeptPlaces(addresses);
  Numbers result;
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(addresses[i], addresses[kept[i]]);
    // A kept place points at itself, so a dropped place reaches its survivor in one step and never
    // through another dropped place.
    EXPECT_EQ(kept[kept[i]], kept[i]);
    if (kept[i] == i) result.push_back(list[i]);
  }
  return result;
}

TEST(KeptPlacesTest, DropsNewestBlocksAndTheSecondOfAListGivenTwice) {
  const Numbers full = Range(1, 12);
  const Numbers fullDown = Range(12, 1);
  // A place is dropped only when its address stands elsewhere too. With 13 to 9 above 1 to 12, the
  // places of 12, 11, 10 and 9 in the block go, while 13 has no second place and stays on top.
  struct {
    const char* name;
    Numbers list;
    Numbers kept;
  } cases[] = {
      {"no duplicate", Range(1, 5), Range(1, 5)},
      {"newest block above, newest first", Join({Range(12, 4), full}), full},
      {"newest block above, oldest first", Join({Range(4, 12), full}), full},
      {"newest block below, newest first", Join({full, Range(12, 4)}), full},
      {"newest block below, oldest first", Join({full, Range(4, 12)}), full},
      {"blocks above and below", Join({Range(12, 10), full, Range(10, 12)}), full},
      {"a new chapter in the block only", Join({Range(13, 9), full}), Join({{13}, full})},
      {"a link of its own above the block", Join({{0}, Range(12, 10), full}), Join({{0}, full})},
      {"ascending, then descending", Join({full, fullDown}), full},
      {"descending list, block above", Join({Range(12, 10), fullDown}), fullDown},
      {"descending list, block below", Join({fullDown, Range(12, 10)}), fullDown},
      {"first and newest links above", Join({{1, 12}, full}), full},
      {"one address twice", Join({{5, 5}}), {5}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.kept, Kept(c.list)) << c.name;
}

TEST(KeptPlacesTest, WithoutNumbersTheLongestRunThenTheLaterOneStays) {
  // Returns the texts whose place maps to itself, in list order. In the second list below, "b" at
  // place 0 gives way to place 3, inside the longer run.
  auto kept = [](const std::vector<std::string>& list) {
    std::vector<std::string> result;
    const std::vector<size_t> places = KeptPlaces(list);
    for (size_t i = 0; i < list.size(); ++i) {
      if (places[i] == i) result.push_back(list[i]);
    }
    return result;
  };
  using Texts = std::vector<std::string>;
  // A newest block above is as long as the full list: the later stays.
  EXPECT_EQ((Texts{"a", "b", "c", "d", "e"}), kept({"e", "d", "a", "b", "c", "d", "e"}));
  // A link standing twice inside a long run and once in a short one.
  EXPECT_EQ((Texts{"x", "a", "b", "c", "d"}), kept({"b", "x", "a", "b", "c", "d"}));
}

class ChapterListTest : public ::testing::Test {
 protected:
  static SiteRules Rules() {
    SiteRules rules;
    rules.chapterPrefix = "http://127.0.0.1";
    rules.chapterStart = "<a href=\"";
    rules.chapterEnd = "\">";
    return rules;
  }
  // The matched link starts 4 bytes into this text, after "<dd>", and the address 9 bytes after
  // that, behind the start marker.
  static std::string Link(int n) {
    return "<dd><a href=\"/b/" + std::to_string(n) + ".html\">" + std::to_string(n) + "</a></dd>\r\n";
  }
  static std::string Links(const Numbers& numbers) {
    std::string links;
    for (int n : numbers) links += Link(n);
    return links;
  }
};

// With default BookRules the repeated link 3 stays twice and the heading makes no volume, so the
// result must equal a plain scan, link by link.
TEST_F(ChapterListTest, WithoutTheNewKeysTheListIsTheScansOwn) {
  const std::string region = L("<dt>第一卷</dt>\r\n") + Links({3, 1, 2, 3});
  const ChapterList list = ReadChapterList(region, Rules(), BookRules());
  ChapterLinkScanner scanner(region, "<a href=\"", "\">");
  std::string matched;
  size_t i = 0;
  size_t from = 0;
  while (scanner.NextMatch(&matched)) {
    ASSERT_LT(i, list.chapters.size());
    EXPECT_EQ(ChapterUrlFor("http://127.0.0.1", matched, "<a href=\"", "\">"),
              list.chapters[i].address);
    from = region.find(matched, from);
    // Stepping one byte past the match makes the next search find the second link 3 at its own
    // position instead of the first one again.
    EXPECT_EQ(from++, list.chapters[i].offset);
    // Scan places count from 1, in page order.
    EXPECT_EQ(i + 1, list.chapters[i].scanPlace);
    EXPECT_EQ(-1, list.chapters[i].volume);
    ++i;
  }
  EXPECT_EQ(4u, i);
  // The loop would catch a list that is too short; this catches one with extra chapters.
  EXPECT_EQ(4u, list.chapters.size());
  EXPECT_TRUE(list.volumes.empty());
  EXPECT_TRUE(list.dropped.empty());
}

// Scan places here: link 0 is 1, the newest block's 12 and 11 are 2 and 3, and chapter n of the
// full list is n + 3.
TEST_F(ChapterListTest, GroupsChaptersIntoVolumesAndReportsTheDuplicatesLeftOut) {
  BookRules book;
  book.cleanup.dedupe = true;
  book.cleanup.dropText = {L("(本站)")};
  book.volume = {"<dt>", "</dt>"};
  const std::string region =
      Link(0) +                                     // before any volume
      L("<dt>最新章节</dt>\r\n") + Links({12, 11}) +  // its chapters all go: no volume
      L("<dt>第一卷 &amp; 起</dt>\r\n") + Links({1, 2, 3}) +
      L("<dt><b>第二卷</b>(本站)</dt>\r\n") + Links({4}) +
      L("<dt>　&nbsp;</dt>\r\n") +  // a name that cleans to nothing is no volume
      Links(Range(5, 12)) + L("<dt>第三卷</dt>\r\n");  // nothing in it
  const ChapterList list = ReadChapterList(region, Rules(), book);

  // Of the five headings two remain: one loses its chapters to deduplication, one has a blank name
  // and one has no links after it.
  ASSERT_EQ(2u, list.volumes.size());
  // Names are compared after cleaning: the entity is decoded, and in the next volume the tags and
  // the dropText entry are gone.
  EXPECT_EQ(L("第一卷 & 起"), list.volumes[0].name);
  EXPECT_EQ(region.find(L("<dt>第一卷")), list.volumes[0].offset);
  EXPECT_EQ(L("第二卷"), list.volumes[1].name);

  std::vector<std::string> addresses;
  std::vector<int> volumes;
  for (const ListedChapter& chapter : list.chapters) {
    addresses.push_back(chapter.address);
    volumes.push_back(chapter.volume);
  }
  std::vector<std::string> expected = {"http://127.0.0.1/b/0.html"};
  for (int n = 1; n <= 12; ++n) expected.push_back("http://127.0.0.1/b/" + std::to_string(n) + ".html");
  EXPECT_EQ(expected, addresses);
  // Link 0 precedes every heading, hence -1. Chapters 5 to 12 follow the blank heading, which
  // opens no volume, so they stay in the second one.
  EXPECT_EQ((std::vector<int>{-1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}), volumes);

  ASSERT_EQ(2u, list.dropped.size());
  EXPECT_EQ("http://127.0.0.1/b/12.html", list.dropped[0].address);
  EXPECT_EQ(2u, list.dropped[0].scanPlace);
  // Chapter 12 survives at scan place 12 + 3 = 15, but at place 13 of the finished list, where
  // link 0 comes first and the dropped pair no longer counts.
  EXPECT_EQ(15u, list.dropped[0].keptScanPlace);
  EXPECT_EQ(13u, list.dropped[0].keptPlace);
  // The first "/b/12.html" in the region is the dropped one; going back 9 bytes, the length of the
  // start marker, gives the start of its match.
  EXPECT_EQ(region.find("/b/12.html") - 9, list.dropped[0].offset);
  EXPECT_EQ("http://127.0.0.1/b/11.html", list.dropped[1].address);
  EXPECT_EQ(3u, list.dropped[1].scanPlace);
  EXPECT_EQ(14u, list.dropped[1].keptScanPlace);
  EXPECT_EQ(12u, list.dropped[1].keptPlace);
}

TEST_F(ChapterListTest, ANewestFirstListIsReadOldestFirstWithItsVolumesAndDuplicates) {
  BookRules book;
  book.cleanup.dedupe = true;
  book.cleanup.newestFirst = true;
  book.volume = {"<dt>", "</dt>"};
  // The newest chapter repeated on top, then volume two and volume one,
  // each newest first.
  const std::string region = Link(5) + L("<dt>第二卷</dt>\r\n") + Links({5, 4}) +
                             L("<dt>第一卷</dt>\r\n") + Links({3, 2, 1});
  const ChapterList list = ReadChapterList(region, Rules(), book);
  std::vector<std::string> addresses;
  std::vector<int> volumes;
  for (const ListedChapter& chapter : list.chapters) {
    addresses.push_back(chapter.address);
    volumes.push_back(chapter.volume);
  }
  std::vector<std::string> expected;
  for (int n = 1; n <= 5; ++n) expected.push_back("http://127.0.0.1/b/" + std::to_string(n) + ".html");
  EXPECT_EQ(expected, addresses);
  // The volumes are reversed along with the chapters, so the indexes still rise: chapters 1 to 3
  // are in volume 0, and 4 and 5 in volume 1.
  EXPECT_EQ((std::vector<int>{0, 0, 0, 1, 1}), volumes);
  ASSERT_EQ(2u, list.volumes.size());
  EXPECT_EQ(L("第一卷"), list.volumes[0].name);
  EXPECT_EQ(L("第二卷"), list.volumes[1].name);
  // Reversing the list leaves offsets as positions in the page.
  EXPECT_EQ(region.find(L("<dt>第一卷")), list.volumes[0].offset);
  ASSERT_EQ(1u, list.dropped.size());
  // Scan places also keep page order: the lone link 5 on top is 1 and its kept copy under the
  // heading is 2.
  EXPECT_EQ(1u, list.dropped[0].scanPlace);
  EXPECT_EQ(2u, list.dropped[0].keptScanPlace);
  EXPECT_EQ(5u, list.dropped[0].keptPlace);  // chapter 5 is the book's last
}

TEST_F(ChapterListTest, AVolumeMarkerWithoutItsEndEndsTheSearchAndABadPatternThrows) {
  BookRules book;
  book.volume = {"<dt>", "</dt>"};
  const ChapterList list =
      ReadChapterList(L("<dt>卷一</dt>") + Link(1) + "<dt>" + Link(2), Rules(), book);
  ASSERT_EQ(1u, list.volumes.size());
  // The second "<dt>" has no "</dt>" after it, so it opens no volume and link 2 stays in the
  // first.
  EXPECT_EQ((std::vector<int>{0, 0}),
            (std::vector<int>{list.chapters[0].volume, list.chapters[1].volume}));
  // "(" opens a group that the end marker never closes, so the pattern cannot compile.
  SiteRules bad = Rules();
  bad.chapterStart = "(";
  EXPECT_THROW(ReadChapterList(Link(1), bad, book), Failure);

  // A marker holding a zero byte is found by its bytes before it, at the
  // region's end too, where the rest of it does not fit.
  book.volume = {std::string("<dt>\0lo", 7), "</dt>"};
  const ChapterList cut = ReadChapterList(Link(1) + "<dt>", Rules(), book);
  EXPECT_EQ(1u, cut.chapters.size());
  EXPECT_TRUE(cut.volumes.empty());
}

}  // namespace
}  // namespace pagewick
