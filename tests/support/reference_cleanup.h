// Straight transcriptions of the book's line and blank rules, slow on
// purpose: characters are walked one by one from the start (a lead byte
// 0x81-0xFE takes the byte after it when that is a trail byte 0x40-0xFE
// other than 0x7F), each line is searched on its own with
// the reference marker search. The tests and the fuzz target compare the
// fast cleanup (whole-text searches, line ends found with memchr, blanks
// trimmed from the end) against these.
#ifndef PAGEWICK_TESTS_SUPPORT_REFERENCE_CLEANUP_H_
#define PAGEWICK_TESTS_SUPPORT_REFERENCE_CLEANUP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/reference_markers.h"

namespace pagewick {
namespace reference {

// Whether the lead byte at text[i] takes the byte after it.
inline bool TakesTrail(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x81 || c > 0xFE || i + 1 >= text.size()) return false;
  const unsigned char t = static_cast<unsigned char>(text[i + 1]);
  return t >= 0x40 && t <= 0xFE && t != 0x7F;
}

struct Line {
  std::string_view text;  // without its line end
  std::string_view end;   // LF CR, CR LF, LF, CR or nothing
};

inline std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      size_t end = 1;
      if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') &&
          text[i + 1] != text[i]) {
        end = 2;
      }
      lines.push_back({text.substr(start, i - start), text.substr(i, end)});
      i += end;
      start = i;
    } else if (TakesTrail(text, i)) {
      i += 2;
    } else {
      i += 1;
    }
  }
  if (start < text.size()) lines.push_back({text.substr(start), {}});
  return lines;
}

// The body without the lines that hold one of `phrases`; *removed gets
// them.
inline std::string DropLines(std::string_view body, const std::vector<std::string>& phrases,
                             std::vector<std::string>* removed) {
  std::string kept;
  for (const Line& line : Lines(body)) {
    bool drop = false;
    for (const std::string& phrase : phrases) drop = drop || MarkerPos(phrase, line.text) != 0;
    if (drop) {
      removed->emplace_back(line.text);
    } else {
      kept.append(line.text).append(line.end);
    }
  }
  return kept;
}

// The length of the blank or line end at a character boundary `at`.
inline size_t Blank(std::string_view text, size_t at) {
  for (std::string_view blank : {" ", "\t", "\v", "\f", "\xA1\xA1", "&nbsp;", "&emsp;", "&ensp;",
                                 "\n\r", "\r\n", "\n", "\r"}) {
    if (text.substr(at, blank.size()) == blank) return blank.size();
  }
  return 0;
}

// `text` without blanks and line ends at both ends, walked from the start.
inline std::string Trim(std::string_view text) {
  size_t start = 0;
  size_t end = 0;
  bool seen = false;
  size_t i = 0;
  while (i < text.size()) {
    if (const size_t blank = Blank(text, i)) {
      i += blank;
      if (!seen) start = i;
      continue;
    }
    i += TakesTrail(text, i) ? 2 : 1;
    seen = true;
    end = i;
  }
  return seen ? std::string(text.substr(start, end - start)) : std::string();
}

}  // namespace reference
}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_REFERENCE_CLEANUP_H_
