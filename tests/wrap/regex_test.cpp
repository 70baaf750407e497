#include "wrap/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/failure.h"

#include "support/printable.h"

namespace pagewick {
namespace {

using namespace std::string_literals;

// Every match from the start of `subject`, each search going on where the
// previous match ended; "error: <text>" ends the list when a search is cut
// short, "compile error at <offset>: <text>" stands alone.
std::vector<std::string> Scan(const std::string& pattern,
                              const std::string& subject,
                              Regex::Engine engine, bool quick_look = true) {
  const Regex regex(pattern, engine);
  if (!regex.ok()) {
    return {"compile error at " + std::to_string(regex.error_offset()) + ": " +
            regex.error_text()};
  }
  RegexMatchData scratch;
  RegexMatch match;
  std::vector<std::string> found;
  RegexWatch watch;
  watch.quick_look = quick_look;
  size_t from = 0;
  try {
    while (regex.WatchedSearch(subject, from, &scratch, &match, watch)) {
      found.push_back(subject.substr(match.start, match.end - match.start));
      from = match.end > match.start ? match.end : match.start + 1;
    }
  } catch (const Failure& failure) {
    found.push_back("error: " + failure.message());
  }
  return found;
}

TEST(RegexTest, EscapesTheClassicLibraryReadsAsTheirCharacter) {
  for (char c : "ijmqyFIJMOTY89"s) {
    const std::string pattern = "<\\"s + c + ">";
    const std::string subject = "<\\"s + c + "><" + c + ">";
    EXPECT_EQ(std::vector<std::string>{"<"s + c + ">"},
              Scan(pattern, subject, Regex::Engine::kFastest))
        << pattern;
  }
  struct {
    std::string pattern;
    std::string subject;
    std::vector<std::string> expected;
  } cases[] = {
      {"<a href=\"\\i.*?\">", "<a href=\"i1.html\">", {"<a href=\"i1.html\">"}},
      {"[\\i\\F]+", "xiFi", {"iFi"}},
      {"[a-\\j]+", "jak", {"ja"}},
      {"(?i)\\I\\y", "iY", {"iY"}},
      // A longer number after \8 stays digits; "\x4" keeps its one digit.
      {"\\81", "81", {"81"}},
      {"\\x4\\9", "\x04" "9\x49", {"\x04" "9"}},
      // "{1,\8}" is no repeat count, as it was not before.
      {"x{1,\\8}", "xx{1,8}", {"x{1,8}"}},
      // With eight groups \8 is a back reference.
      {"(a)(b)(c)(d)(e)(f)(g)(h)\\8", "abcdefgh8abcdefghh", {"abcdefghh"}},
      // Quoted and escaped backslashes are no escapes.
      {"\\Q\\i\\E", "i\\i", {"\\i"}},
      {"\\\\i", "i\\i", {"\\i"}},
      // Offsets of later errors are those of the pattern as given.
      {"\\i\\M(", "", {"compile error at 5: missing closing parenthesis"}},
      // Every other escape means what it means in PCRE2, errors included.
      {"\\d\\x41\\101", "1AA", {"1AA"}},
      {"a\\l", "", {"compile error at 3: PCRE2 does not support \\F, \\L, "
                    "\\l, \\N{name}, \\U, or \\u"}},
      {"\\u", "", {"compile error at 2: PCRE2 does not support \\F, \\L, "
                   "\\l, \\N{name}, \\U, or \\u"}},
      {"\\o", "", {"compile error at 1: missing opening brace after \\o"}},
      {"\\x{2z}", "", {"compile error at 4: non-hex character in \\x{} "
                       "(closing brace missing?)"}},
      {"\\1", "", {"compile error at 1: reference to non-existent subpattern"}},
      {"\\i\\2", "", {"compile error at 3: reference to non-existent subpattern"}},
      {"\\c", "", {"compile error at 2: \\c at end of pattern"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Scan(c.pattern, c.subject, Regex::Engine::kFastest))
        << Hex(c.pattern);
  }
}

TEST(RegexTest, JitGivesTheInterpretersMatches) {
  struct {
    std::string pattern;
    std::string subject;
    std::vector<std::string> expected;
  } cases[] = {
      // After failing at the CR the interpreter skips the LF, unless the
      // pattern names CR or LF itself or the search starts at that LF.
      {"\\s<a.*?>", "x\r\n<a 1>", {}},
      {"\\s<a.*?>", "x\n<a 1>", {"\n<a 1>"}},
      {"\\s<a.*?>", "\r\n<a 1>\r\n<a 2>", {}},
      {"[\\r\\n]<a.*?>", "x\r\n<a 1>", {"\n<a 1>"}},
      {"\\n<a.*?>", "x\r\n<a 1>", {"\n<a 1>"}},
      {"\\r?\\n<a.*?>", "x\r\n<a 1>", {"\r\n<a 1>"}},
      {"\\v?<a.*?>", "\r\n<a 1>", {"<a 1>"}},
      {"[^x]<a.*?>", "x\r\n<a 1>", {}},
      {"(?:\\s|x)<a.*?>", "x\r\n<a 1>", {}},
      {"\\s?<.*?>", "<a>\r\n<b>", {"<a>", "<b>"}},
      // The same where the next match is farther than a quick look goes.
      {"\\s<a.*?>", std::string(3000, 'x') + "\r\n<a 1>", {}},
      {"\\s<a.*?>", std::string(3000, 'x') + "\n<a 1>", {"\n<a 1>"}},
      {"<a.*?>", "<a 0>" + std::string(3000, '<') + "<a 1>", {"<a 0>", "<a 1>"}},
      // A pattern beginning with .*? is tried at line starts only.
      {".*?>", "a>\r\nb>", {"a>", "b>"}},
      {".*?", "a\r\nb", {"a", "b"}},
      // Nested repeats run out of the match limit in both.
      {"(a+)+c", std::string(40, 'a') + "bcac",
       {"error: match limit exceeded"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Scan(c.pattern, c.subject, Regex::Engine::kFastest))
        << Hex(c.pattern) << " in " << Hex(c.subject);
    EXPECT_EQ(c.expected,
              Scan(c.pattern, c.subject, Regex::Engine::kInterpreter))
        << Hex(c.pattern) << " in " << Hex(c.subject);
    EXPECT_EQ(c.expected, Scan(c.pattern, c.subject, Regex::Engine::kFastest,
                               /*quick_look=*/false))
        << Hex(c.pattern) << " in " << Hex(c.subject);
  }
}

// A list on which each search for kSlowPattern backtracks over the rest of
// the list from every start position: the one "X" is at its very end.
constexpr char kSlowPattern[] = "(?:[^<]|<)*X.*?>";
std::string SlowList() {
  std::string list;
  for (int i = 0; i < 5000; ++i) list += "<a href=" + std::to_string(i) + ">";
  return list + "X";
}

TEST(RegexTest, WatchedSearchStopsAtItsTimeLimit) {
  const Regex regex(kSlowPattern);
  RegexMatchData scratch;
  RegexMatch match;
  RegexWatch watch;
  watch.limit = std::chrono::milliseconds(10);
  try {
    regex.WatchedSearch(SlowList(), 0, &scratch, &match, watch);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ("match limit exceeded", failure.message());
  }
}

TEST(RegexTest, WatchedSearchPumpsAndPassesOnWhatThePumpThrows) {
  const Regex regex(kSlowPattern);
  RegexMatchData scratch;
  RegexMatch match;
  const std::string list = SlowList();
  int pumped = 0;
  std::vector<std::string> nested;
  RegexWatch watch;
  watch.limit = std::chrono::hours(1);
  watch.pump = [&] {
    // A handler run by the pump searches with its own scratch space.
    if (++pumped == 1) nested = Scan("<a.*?>", "<a 1><a 2>", Regex::Engine::kFastest);
    if (pumped == 3) throw Failure("stopped");
  };
  try {
    regex.WatchedSearch(list, 0, &scratch, &match, watch);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ("stopped", failure.message());
  }
  EXPECT_EQ(3, pumped);
  EXPECT_EQ((std::vector<std::string>{"<a 1>", "<a 2>"}), nested);
  // The scratch space is fit for the next search.
  ASSERT_TRUE(Regex("<a href=1>").WatchedSearch(list, 0, &scratch, &match, RegexWatch()));
  EXPECT_EQ(10u, match.start);
}

}  // namespace
}  // namespace pagewick

namespace pagewick {
namespace {

// The groups of every match, "-" for one that took no part, as each way of
// searching gives them: near matches and far ones (past the quick look),
// the JIT and the interpreter alike.
TEST(RegexTest, GroupsAreThoseOfTheMatchFound) {
  const std::string far(3000, 'x');
  struct {
    std::string pattern;
    std::string subject;
    size_t groups;
    std::vector<std::string> expected;  // per match: each group, then "|"
  } cases[] = {
      {"href=([\"'])(.*?)\\1", "href=\"a'b\" href='c'", 2, {"\"", "a'b", "|", "'", "c", "|"}},
      {"href=(?:\"(.*?)\"|'(.*?)')", "href='c' href=\"d\"", 2, {"-", "c", "|", "d", "-", "|"}},
      {"<a>(.*?)</a>", far + "<a>far</a>", 1, {"far", "|"}},
      {"(a)(b)", "ab", 1, {"a", "|"}},  // the room made for one group
      {"ab", "ab", 1, {"-", "|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    for (const Regex::Engine engine : {Regex::Engine::kFastest, Regex::Engine::kInterpreter}) {
      for (const bool quick : {true, false}) {
        const Regex regex(c.pattern, engine);
        ASSERT_TRUE(regex.ok());
        RegexMatchData scratch(c.groups);
        RegexWatch watch;
        watch.quick_look = quick;
        RegexMatch match, group;
        std::vector<std::string> found;
        for (size_t from = 0; regex.WatchedSearch(c.subject, from, &scratch, &match, watch);
             from = match.end) {
          for (size_t g = 1; g <= c.groups; ++g) {
            found.push_back(regex.Group(scratch, g, &group)
                                ? c.subject.substr(group.start, group.end - group.start)
                                : "-");
          }
          found.push_back("|");
        }
        EXPECT_EQ(found, c.expected);
        EXPECT_FALSE(regex.Group(scratch, c.groups + 1, &group));
        EXPECT_FALSE(regex.Group(scratch, 0, &group));
      }
    }
  }
  EXPECT_EQ(Regex("(a)(?:b)(c(d))").group_count(), 3u);
  EXPECT_EQ(Regex("ab").group_count(), 0u);
  EXPECT_EQ(Regex("(").group_count(), 0u);
}

}  // namespace
}  // namespace pagewick
