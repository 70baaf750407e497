#include "rules/chapter_link_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"

namespace pagewick {
namespace {

using namespace std::string_literals;

std::vector<std::string> AllMatches(const std::string& list,
                                    const std::string& start,
                                    const std::string& end) {
  ChapterLinkScanner scanner(list, start, end);
  std::vector<std::string> matches;
  std::string matched;
  while (scanner.NextMatch(&matched)) matches.push_back(matched);
  return matches;
}

std::string CompileFailureOf(const std::string& start, const std::string& end) {
  ChapterLinkScanner scanner("<a href=1.html>", start, end);
  std::string matched;
  try {
    scanner.NextMatch(&matched);
  } catch (const Failure& failure) {
    return failure.message();
  }
  return "(no failure)";
}

TEST(ChapterLinkScannerTest, FindsEveryLinkInOrder) {
  const std::string list =
      "<li><a href=/b/1.html>One</a></li>\r\n"
      "<li><a href=/b/2.html>Two</a></li>";
  ChapterLinkScanner scanner(list, "<a href=", ">");
  std::string matched;
  ASSERT_TRUE(scanner.NextMatch(&matched));
  EXPECT_EQ("<a href=/b/1.html>", matched);
  EXPECT_EQ("http://x.cn/b/1.html",
            ChapterUrlFor("http://x.cn", matched, "<a href=", ">"));
  ASSERT_TRUE(scanner.NextMatch(&matched));
  EXPECT_EQ("<a href=/b/2.html>", matched);
  EXPECT_EQ("http://x.cn/b/2.html",
            ChapterUrlFor("http://x.cn", matched, "<a href=", ">"));
  EXPECT_FALSE(scanner.NextMatch(&matched));
  EXPECT_FALSE(scanner.NextMatch(&matched));
}

TEST(ChapterLinkScannerTest, Matches) {
  struct {
    std::string list;
    std::string start;
    std::string end;
    std::vector<std::string> expected;
  } cases[] = {
      {"", "<a href=", ">", {}},
      {"<A HREF=1.html>", "<a href=", ">", {}},  // case-sensitive
      // A start marker inside an earlier match is not used again.
      {"<a <a x>", "<a", ">", {"<a <a x>"}},
      // The same link twice is two chapters.
      {"<a 1><a 1>", "<a", ">", {"<a 1>", "<a 1>"}},
      // Lazy: the match ends at the first end marker on the line.
      {"<a 1>2>", "<a", ">", {"<a 1>"}},
      // A line end between the markers skips that link silently.
      {"<a 1\x0A.html><a 2>", "<a", ">", {"<a 2>"}},
      {"<a 1\x0B.html><a 2>", "<a", ">", {"<a 2>"}},
      {"<a 1\x0C.html><a 2>", "<a", ">", {"<a 2>"}},
      {"<a 1\x0D.html><a 2>", "<a", ">", {"<a 2>"}},
      {"<a 1\x0D\x0A.html><a 2>", "<a", ">", {"<a 2>"}},
      {"<a 1\x85.html><a 2>", "<a", ">", {"<a 2>"}},
      // ... including 0x85 as the second byte of a GBK character.
      {"<a \x81\x85><a \xB0\xA1>", "<a", ">", {"<a \xB0\xA1>"}},
      // Zero bytes are ordinary bytes for the pattern.
      {"<a 1\0x><a 2>"s, "<a", ">", {"<a 1\0x>"s, "<a 2>"}},
      // The pattern ignores character boundaries: the match starts at the
      // "x" that is the second byte of the GBK character 0x81 0x78.
      {"\x81x>1x", "x", "x", {"x>1x"}},
      // Metacharacters in a marker keep their meaning: "." is any byte but
      // a line end, "|" splits the whole pattern.
      {"<a.1><b", "<a.", ">", {"<a.1>"}},
      {"<aX1>", "<a.", ">", {"<aX1>"}},
      {"<b x><a y>", "<a|<b", ">", {"<b x>", "<a"}},
      // With both markers empty, every byte but a line end is one match.
      {"ab\ncd\r\ne"s, "", "", {"a", "b", "c", "d", "e"}},
      {"\n\x85", "", "", {}},
      // A backslash before a letter that the classic library reads as the
      // letter itself.
      {"<a href=\"i1.html\">", "<a href=\"\\i", "\">", {"<a href=\"i1.html\">"}},
      // No match starts at the LF of a CR LF pair after the CR was tried.
      {"x\r\n<a 1>", "\\s<a", ">", {}},
      {"x\n<a 1>", "\\s<a", ">", {"\n<a 1>"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, AllMatches(c.list, c.start, c.end))
        << "list " << c.list << " markers " << c.start << " " << c.end;
  }
}

TEST(ChapterLinkScannerTest, ChapterUrlFor) {
  struct {
    std::string prefix;
    std::string matched;
    std::string start;
    std::string end;
    std::string expected;
  } cases[] = {
      {"http://x.cn/", "<a href=1.html>", "<a href=", ">",
       "http://x.cn/1.html"},
      // No joining rules: a full address still gets the prefix.
      {"http://x.cn/", "<a href=http://y.cn/1.html>", "<a href=", ">",
       "http://x.cn/http://y.cn/1.html"},
      {"p", "<a <a x>", "<a", ">", "p <a x"},
      // Both markers empty: the link is empty.
      {"p", "a", "", "", "p"},
      // A start marker with pattern syntax need not stand literally in the
      // match; the cut then skips as for any missing start marker.
      {"p", "<a href=/1.html>", "<a.href=", ">", "p=/1.html"},
      {"p", "<a", "<a|<b", ">", "p"},
      // The cut stops at the zero byte; the pattern does not.
      {"p", "<a 1\0x>"s, "<a", ">", "p"},
      {"", "<a 1>", "<a", ">", " 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected,
              ChapterUrlFor(c.prefix, c.matched, c.start, c.end))
        << c.matched;
  }
}

TEST(ChapterLinkScannerTest, InvalidPatternFailsAtTheFirstSearch) {
  // PCRE2 reports the offset where it stopped: the end of "(.*?x".
  EXPECT_EQ(
      "TPerlRegEx.Compile() - Error in regex at offset 5: "
      "missing closing parenthesis",
      CompileFailureOf("(", "x"));
  EXPECT_EQ(
      "TPerlRegEx.Compile() - Error in regex at offset 4: "
      "missing terminating ] for character class",
      CompileFailureOf("[", ""));
  EXPECT_EQ(
      "TPerlRegEx.Compile() - Error in regex at offset 3: "
      "unmatched closing parenthesis",
      CompileFailureOf("", ")"));
  // Making the scanner compiles nothing, so nothing is thrown there.
  ChapterLinkScanner scanner("x", "(", "x");
}

// With an address group the address is what that group captured, so one
// pattern reads links of several forms; without one, the cut between the
// literal markers, as ChapterUrlFor makes it.
TEST(ChapterLinkScannerTest, LastAddressTakesTheAddressGroup) {
  const std::string list =
      "<a href=\"/b/1.html\">1</a><a href='/b/2.html'>2</a><a href=/b/3.html>3</a>";
  struct {
    const char* name;
    std::string start, end;
    size_t group;
    std::vector<std::string> expected;
  } cases[] = {
      {"both quotes and none", "href=[\"']?(", ")[\"'>]", 1,
       {"P/b/1.html", "P/b/2.html", "P/b/3.html"}},
      {"a group of the start marker", "href=([\"'])(", ")\\1", 2, {"P/b/1.html", "P/b/2.html"}},
      {"a group that takes no part", "href=(?:\"|(x))(", ")\"", 1, {"P"}},
      {"no address group", "href=\"", "\"", 0, {"P/b/1.html"}},
      {"no address group, markers of syntax", "href=[\"'](", ")[\"']", 0, {"P", "P"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChapterLinkScanner scanner(list, c.start, c.end, {}, c.group);
    std::vector<std::string> addresses;
    std::string matched;
    while (scanner.NextMatch(&matched)) {
      addresses.push_back(scanner.LastAddress("P"));
      if (c.group == 0) {
        EXPECT_EQ(addresses.back(), ChapterUrlFor("P", matched, c.start, c.end));
      }
    }
    EXPECT_EQ(addresses, c.expected);
  }
}

// A group the pattern lacks is a fault of the rules, told before any link
// is read, in the form of the other pattern faults.
TEST(ChapterLinkScannerTest, AnAddressGroupThePatternLacksFailsAtTheFirstSearch) {
  struct {
    std::string start, end;
    size_t group;
    std::string failure;
  } cases[] = {
      {"href=\"", "\"", 1,
       "TPerlRegEx.Compile() - Error in regex at offset 10: reference to non-existent subpattern"},
      {"href=([\"'])(", ")\\1", 3,
       "TPerlRegEx.Compile() - Error in regex at offset 18: reference to non-existent subpattern"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    ChapterLinkScanner scanner("<a href=\"1.html\">", c.start, c.end, {}, c.group);
    std::string matched;
    try {
      scanner.NextMatch(&matched);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.failure);
    }
  }
}

TEST(ChapterLinkScannerTest, KeepsItsOwnCopyOfTheList) {
  std::string list = "<a 1>";
  ChapterLinkScanner scanner(list, "<a", ">");
  list = "<a 2>";
  std::string matched;
  ASSERT_TRUE(scanner.NextMatch(&matched));
  EXPECT_EQ("<a 1>", matched);
}

TEST(ChapterLinkScannerTest, SearchCutShortFailsWithTheLibrarysText) {
  // Nested repeats against a long run of "a" exceed PCRE2's match limit
  // before "ac" at the end is reached; that is no end of the list.
  const std::string list = "<a 1>" + std::string(40, 'a') + "bc" + "ac";
  ChapterLinkScanner scanner(list, "<a.*?>|(a+)+c", "");
  std::string matched;
  ASSERT_TRUE(scanner.NextMatch(&matched));
  EXPECT_EQ("<a 1>", matched);
  try {
    scanner.NextMatch(&matched);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ("match limit exceeded", failure.message());
  }
}

TEST(ChapterLinkScannerTest, PumpsDuringALongSearchAndRunsNestedScans) {
  // Each search for these markers backtracks over the rest of the list from
  // every start position: the one "X" is at its very end.
  std::string list;
  for (int i = 0; i < 5000; ++i) list += "<a href=" + std::to_string(i) + ">";
  list += "X";
  int pumped = 0;
  std::vector<std::string> nested;
  ChapterLinkScanner scanner(list, "(?:[^<]|<)*X", ">", [&] {
    if (++pumped == 1) nested = AllMatches("<a 1><a 2>", "<a", ">");
    if (pumped == 2) throw Failure("stopped");
  });
  std::string matched;
  try {
    scanner.NextMatch(&matched);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ("stopped", failure.message());
  }
  EXPECT_EQ(2, pumped);
  EXPECT_EQ((std::vector<std::string>{"<a 1>", "<a 2>"}), nested);
}

}  // namespace
}  // namespace pagewick
