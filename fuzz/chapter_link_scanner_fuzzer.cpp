// Fuzz target: the chapter link scan with arbitrary markers.
//
// Any pattern may fail to compile; that must surface as a Failure with the
// compile message at the first NextMatch and nowhere else. Every match must
// be non-empty, matches must not overlap, and each address must be the
// prefix followed by TextBetween of the match. The scan (JIT, with the
// watching callout) must give exactly the matches, and the same failure at
// the same place, as PCRE2's interpreter running the plain pattern. Where
// neither marker holds a pattern metacharacter the matches are also checked
// against a hand-written scan: the start marker, the shortest run of bytes
// without a line end, the end marker, leftmost first.
//
// Input: fields start marker, end marker, prefix; the list region is the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "rules/chapter_link_scanner.h"
#include "wrap/regex.h"
#include "fuzz_input.h"
#include "rules/markers.h"

namespace {

bool IsLineEnd(unsigned char c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

bool IsLiteral(std::string_view marker) {
  return marker.find_first_of("\\*+?{^.$|()[") == std::string_view::npos;
}

// The matches of start + ".*?" + end for literal markers, empty matches
// refused, each search beginning where the previous match ended.
std::vector<std::string> ReferenceMatches(std::string_view subject,
                                          std::string_view start,
                                          std::string_view end) {
  std::vector<std::string> matches;
  size_t from = 0;
  while (from <= subject.size()) {
    bool found = false;
    for (size_t i = from; i <= subject.size() && !found; ++i) {
      // A pattern that begins with ".*?" is tried by PCRE at the search
      // position and then only where a line begins, and the LF of a CR LF
      // pair begins none; from the line's start the run cannot get past the
      // CR, so no match starts at that LF unless the search starts there.
      if (start.empty() && i > from && subject[i - 1] == '\r' &&
          i < subject.size() && subject[i] == '\n') {
        continue;
      }
      if (subject.compare(i, start.size(), start) != 0 ||
          i + start.size() > subject.size()) {
        continue;
      }
      // Grow the run one byte at a time until the end marker follows it.
      for (size_t run_end = i + start.size(); run_end <= subject.size(); ++run_end) {
        if (run_end + end.size() <= subject.size() &&
            subject.compare(run_end, end.size(), end) == 0 &&
            run_end + end.size() > i) {
          matches.emplace_back(subject.substr(i, run_end + end.size() - i));
          from = run_end + end.size();
          found = true;
          break;
        }
        if (run_end == subject.size() ||
            IsLineEnd(static_cast<unsigned char>(subject[run_end]))) {
          break;
        }
      }
    }
    if (!found) break;
  }
  return matches;
}

// Every match of `pattern` in `subject`, each search going on where the
// previous match ended; a search cut short ends the list with "error: " and
// PCRE2's text.
std::vector<std::string> EngineMatches(const std::string& subject,
                                       const std::string& pattern,
                                       pagewick::Regex::Engine engine,
                                       const pagewick::RegexWatch& watch) {
  const pagewick::Regex regex(pattern, engine);
  pagewick::RegexMatchData scratch;
  pagewick::RegexMatch match;
  std::vector<std::string> matches;
  size_t from = 0;
  try {
    while (regex.WatchedSearch(subject, from, &scratch, &match, watch)) {
      matches.push_back(subject.substr(match.start, match.end - match.start));
      from = match.end > match.start ? match.end : match.start + 1;
    }
  } catch (const pagewick::Failure& failure) {
    matches.push_back("error: " + failure.message());
  }
  return matches;
}

// Whether two match lists agree. PCRE2's JIT and its interpreter count
// towards the match, depth and heap limits differently, so where one list
// ends in such a limit the other needs only to agree on the matches before
// it.
bool Agree(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a == b) return true;
  auto limited = [](const std::vector<std::string>& list) {
    return !list.empty() && list.back().compare(0, 7, "error: ") == 0 &&
           list.back().find("limit exceeded") != std::string::npos;
  };
  auto prefix = [](const std::vector<std::string>& cut, const std::vector<std::string>& full) {
    const size_t n = cut.size() - 1;
    return full.size() >= n && std::equal(cut.begin(), cut.begin() + n, full.begin());
  };
  return (limited(a) && prefix(a, b)) || (limited(b) && prefix(b, a));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  const std::string start = input.Field();
  const std::string end = input.Field();
  const std::string prefix = input.Field();
  const std::string subject = input.Rest();

  pagewick::ChapterLinkScanner scanner(subject, start, end);
  std::vector<std::string> matches;
  std::string matched;
  try {
    if (scanner.NextMatch(&matched)) matches.push_back(matched);
  } catch (const pagewick::Failure& failure) {
    static constexpr std::string_view kCompile =
        "TPerlRegEx.Compile() - Error in regex at offset ";
    if (failure.message().compare(0, kCompile.size(), kCompile) == 0) {
      FUZZ_CHECK(!IsLiteral(start) || !IsLiteral(end),
                 "literal markers \"%s\" \"%s\" failed to compile: %s",
                 Escaped(start).c_str(), Escaped(end).c_str(),
                 Escaped(failure.message()).c_str());
      return 0;
    }
    matches.push_back("error: " + failure.message());
  }
  // Matches are non-empty and do not overlap, so there are at most as many
  // as the subject has bytes.
  std::string error;
  size_t total = matches.empty() ? 0 : matches.back().size();
  try {
    while (!matches.empty() && scanner.NextMatch(&matched)) {
      FUZZ_CHECK(matches.size() < subject.size(), "more matches than bytes");
      matches.push_back(matched);
      total += matched.size();
    }
    if (!matches.empty()) {
      FUZZ_CHECK(!scanner.NextMatch(&matched), "a match after the end of the list");
    }
  } catch (const pagewick::Failure& failure) {
    error = "error: " + failure.message();
  }
  if (!matches.empty() && matches.back().compare(0, 7, "error: ") == 0) {
    error = matches.back();
    matches.pop_back();
  }
  FUZZ_CHECK(total <= subject.size() || !error.empty(),
             "matches longer than the subject");

  for (const std::string& m : matches) {
    FUZZ_CHECK(!m.empty(), "an empty match");
    FUZZ_CHECK(subject.find(m) != std::string::npos, "a match not in the subject");
    const std::string url = pagewick::ChapterUrlFor(prefix, m, start, end);
    FUZZ_CHECK(url == prefix + pagewick::TextBetween(m, start, end),
               "ChapterUrlFor(\"%s\", \"%s\") = \"%s\"", Escaped(prefix).c_str(),
               Escaped(m).c_str(), Escaped(url).c_str());
  }

  std::vector<std::string> scanned = matches;
  if (!error.empty()) scanned.push_back(error);
  const std::string pattern = start + ".*?" + end;
  const std::vector<std::string> interpreted = EngineMatches(
      subject, pattern, pagewick::Regex::Engine::kInterpreter, pagewick::RegexWatch());
  FUZZ_CHECK(Agree(scanned, interpreted),
             "pattern \"%s\" in \"%s\": %zu matches, interpreter %zu; "
             "last \"%s\" vs \"%s\"",
             Escaped(pattern).c_str(), Escaped(subject).c_str(), scanned.size(),
             interpreted.size(),
             scanned.empty() ? "" : Escaped(scanned.back()).c_str(),
             interpreted.empty() ? "" : Escaped(interpreted.back()).c_str());

  // The scan looks at short subjects the plain way; the watched way (the
  // callout before the pattern) must agree too.
  pagewick::RegexWatch watched;
  watched.quick_look = false;
  const std::vector<std::string> watched_matches = EngineMatches(
      subject, pattern, pagewick::Regex::Engine::kFastest, watched);
  FUZZ_CHECK(Agree(watched_matches, interpreted),
             "pattern \"%s\" in \"%s\": %zu watched matches, interpreter %zu; "
             "last \"%s\" vs \"%s\"",
             Escaped(pattern).c_str(), Escaped(subject).c_str(),
             watched_matches.size(), interpreted.size(),
             watched_matches.empty() ? "" : Escaped(watched_matches.back()).c_str(),
             interpreted.empty() ? "" : Escaped(interpreted.back()).c_str());

  if (IsLiteral(start) && IsLiteral(end)) {
    const std::vector<std::string> expected = ReferenceMatches(subject, start, end);
    FUZZ_CHECK(scanned == expected,
               "markers \"%s\" \"%s\" in \"%s\": %zu matches, reference %zu; "
               "first \"%s\" vs \"%s\"",
               Escaped(start).c_str(), Escaped(end).c_str(),
               Escaped(subject).c_str(), scanned.size(), expected.size(),
               scanned.empty() ? "" : Escaped(scanned.front()).c_str(),
               expected.empty() ? "" : Escaped(expected.front()).c_str());
  }
  return 0;
}
