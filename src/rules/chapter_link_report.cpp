/*
 * Gathers figures on a list of links and on one chapter's text, changing neither.
 * AnalyzeChapterLinks runs a scanner to its end and collects the addresses; the raw region then
 * goes to a literal marker search for links that cross a line end, and the finished address list
 * to a one-pass search for repeated runs. WarnAboutChapter stands apart and works on the bytes of
 * a title and body. No state outlives a call.
 */
#include "rules/chapter_link_report.h"

#include <unordered_map>
#include <unordered_set>

#include "rules/chapter_link_scanner.h"

namespace pagewick {

namespace {

// Tests single bytes, so a 0x85 that is half of a double-byte character counts as a line end too.
bool IsLineEnd(char c) {
  // The line ends of PCRE's newline convention ANY in 8-bit mode.
  return c == '\n' || c == '\v' || c == '\f' || c == '\r' || static_cast<unsigned char>(c) == 0x85;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

size_t CountBrokenLinks(std::string_view region, std::string_view start, std::string_view end) {
  if (start.empty() || end.empty()) return 0;
  size_t broken = 0;
  size_t at = region.find(start);
  while (at != std::string_view::npos) {
    const size_t from = at + start.size();
    const size_t close = region.find(end, from);
    // With no end marker after this start, no later start can have one either.
    if (close == std::string_view::npos) break;
    for (size_t i = from; i < close; ++i) {
      if (IsLineEnd(region[i])) {
        ++broken;
        break;
      }
    }
    // Goes on behind the start marker, not behind the end marker, so a start marker inside the
    // text just examined is judged on its own.
    at = region.find(start, from);
  }
  return broken;
}

}  // namespace

std::vector<RepeatedBlock> FindRepeatedBlocks(const std::vector<std::string>& addresses) {
  std::unordered_map<std::string_view, size_t> firstAt;  // 0-based
  std::vector<RepeatedBlock> blocks;
  // The run being grown: its last place, the earlier place that place
  // repeats, and its direction there (+1, -1, or 0 while one link long).
  size_t runEnd = 0, runEarlier = 0, runLength = 0;
  int step = 0;
  auto close = [&] {
    if (runLength >= 2) {
      // Going forward, runEarlier is the earlier stand's highest index; going backward, its
      // lowest. For a b c a b the run ends with runEnd 4, runEarlier 1, runLength 2, which gives
      // first 1, again 4; for a b c c b it gives first 2, again 4, reversed.
      const size_t earliest = step > 0 ? runEarlier + 1 - runLength : runEarlier;
      blocks.push_back({earliest + 1, runEnd + 2 - runLength, runLength, step < 0});
    }
    runLength = 0;
  };
  for (size_t i = 0; i < addresses.size(); ++i) {
    // emplace leaves an existing entry alone, so a third stand is also measured against the first:
    // a b a b a b gives two blocks, both with first 1. The keys are views into `addresses`, which
    // outlives the map.
    const auto [found, inserted] = firstAt.emplace(addresses[i], i);
    if (inserted) {
      close();
      continue;
    }
    const size_t earlier = found->second;
    const bool follows = runLength > 0 && i == runEnd + 1;
    const bool forward = follows && step >= 0 && earlier == runEarlier + 1;
    // Adding 1 to `earlier` instead of subtracting from runEarlier avoids unsigned wrap-around at
    // place 0.
    const bool backward = follows && step <= 0 && earlier + 1 == runEarlier;
    if (forward || backward) {
      step = forward ? 1 : -1;
      ++runLength;
    } else {
      // close() reads `step`, so it must run before the reset. The link that ended the old run is
      // itself a repeat and starts a new run of one.
      close();
      step = 0;
      runLength = 1;
    }
    runEnd = i;
    runEarlier = earlier;
  }
  close();
  return blocks;
}

LinkAnalysis AnalyzeChapterLinks(const std::string& listRegion, const SiteRules& rules,
                                 size_t addressGroup) {
  LinkAnalysis analysis;
  ChapterLinkScanner scanner(listRegion, rules.chapterStart, rules.chapterEnd, {}, addressGroup);
  std::unordered_set<std::string> seen;
  std::string match;
  while (scanner.NextMatch(&match)) {
    std::string address = scanner.LastAddress(rules.chapterPrefix);
    // insert copies the address, which leaves it free to be moved into the list below.
    if (!seen.insert(address).second) {
      ++analysis.duplicates;
      if (analysis.duplicateExamples.size() < 3) analysis.duplicateExamples.push_back(address);
    }
    analysis.addresses.push_back(std::move(address));
  }
  analysis.brokenAcrossLines = CountBrokenLinks(listRegion, rules.chapterStart, rules.chapterEnd);
  analysis.repeatedBlocks = FindRepeatedBlocks(analysis.addresses);
  return analysis;
}

TextWarnings WarnAboutChapter(std::string_view title, std::string_view body) {
  TextWarnings warnings;
  warnings.emptyTitle = title.empty();
  warnings.emptyBody = body.empty();
  // "?", "<" and "&" are never the second byte of a GBK character, so the
  // bytes can be counted as they stand.
  size_t characters = 0;
  for (std::string_view text : {title, body}) {
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = text[i];
      ++characters;
      if (c == '?') ++warnings.questionMarks;
      // A double-byte character counts once.
      if (c >= 0x81 && c <= 0xFE && i + 1 < text.size() &&
          static_cast<unsigned char>(text[i + 1]) >= 0x40 && text[i + 1] != 0x7F) {
        ++i;
      }
    }
  }
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '<' && i + 1 < body.size() &&
        (IsAsciiLetter(body[i + 1]) || body[i + 1] == '/' || body[i + 1] == '!')) {
      // The closing ">" may stand anywhere later in the body, so "<a <b>" counts as two tags,
      // while "a < b" counts none because a space follows.
      if (body.find('>', i) != std::string_view::npos) ++warnings.tagsLeft;
    } else if (c == '&') {
      size_t j = i + 1;
      if (j < body.size() && body[j] == '#') ++j;
      const size_t nameStart = j;
      while (j < body.size() && j - nameStart < 12 && (IsAsciiLetter(body[j]) || IsAsciiDigit(body[j]))) ++j;
      // Needs 1 to 12 letters or digits and then ";": "&nbsp;" and "&#123;" count, "&;" does not.
      // Only j looks ahead, so the outer loop still visits each byte.
      if (j > nameStart && j < body.size() && body[j] == ';') ++warnings.entitiesLeft;
    }
  }
  // A GBK page read as UTF-8 (or the reverse) shows as runs of "?"; a few
  // in a long text are ordinary punctuation.
  warnings.likelyWrongEncoding =
      warnings.questionMarks >= 8 && warnings.questionMarks * 20 >= characters;
  return warnings;
}

}  // namespace pagewick
