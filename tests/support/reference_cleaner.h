// A straight transcription of the chapter text cleaning, slow on purpose:
// the tag stage deletes each match from the text and searches the shortened
// text again from where the match began, with a hand-written matcher for
// "<.*?>|&nbsp;" instead of the regular-expression engine, and the replace
// stages use the reference marker rules. The tests and the fuzz target
// compare CleanChapterText against it.
#ifndef PAGEWICK_TESTS_SUPPORT_REFERENCE_CLEANER_H_
#define PAGEWICK_TESTS_SUPPORT_REFERENCE_CLEANER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/reference_markers.h"

namespace pagewick {
namespace reference {

// The bytes that "." does not match under the newline convention ANY in
// 8-bit mode.
inline bool IsLineEnd(unsigned char c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

// The leftmost match of "<.*?>|&nbsp;" that starts at or after `from`, as
// [*start, *end); false when there is none. A "<" matches up to the first
// ">" after it when no line end stands between them.
inline bool FindTagOrNbsp(std::string_view body, size_t from, size_t* start,
                          size_t* end) {
  static constexpr std::string_view kNbsp = "&nbsp;";
  for (size_t i = from; i < body.size(); ++i) {
    if (body[i] == '<') {
      size_t j = i + 1;
      while (j < body.size() && body[j] != '>' &&
             !IsLineEnd(static_cast<unsigned char>(body[j]))) {
        ++j;
      }
      if (j < body.size() && body[j] == '>') {
        *start = i;
        *end = j + 1;
        return true;
      }
    } else if (body.compare(i, kNbsp.size(), kNbsp) == 0) {
      *start = i;
      *end = i + kNbsp.size();
      return true;
    }
  }
  return false;
}

inline std::string CleanChapterText(std::string_view raw,
                                    std::string_view marker) {
  std::string body = ReplaceEvery(raw, marker, "\x0A\x0D");
  size_t position = 0;
  size_t start = 0;
  size_t end = 0;
  while (FindTagOrNbsp(body, position, &start, &end)) {
    body.erase(start, end - start);
    position = start;
  }
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&hellip;", "..."},          {"&ldquo;", "\xA1\xB0"},
      {"&rdquo;", "\xA1\xB1"},      {"&mdash;", "\xA1\xAA\xA1\xAA"},
      {"&amp;", "&"},               {"&lt;", "<"},
      {"&gt;", ">"},                {"&quot;", "\""},
      {"&#183;", "\xA1\xA4"},
  };
  for (const auto& [entity, replacement] : kEntities) {
    body = ReplaceEvery(body, entity, replacement);
  }
  return body;
}

}  // namespace reference
}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_REFERENCE_CLEANER_H_
