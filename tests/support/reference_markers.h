// Straight transcriptions of the marker rules, slow on purpose: the
// lead-byte run is counted backwards from every candidate. The tests and the
// fuzz target compare the fast primitives against these.
#ifndef PAGEWICK_TESTS_SUPPORT_REFERENCE_MARKERS_H_
#define PAGEWICK_TESTS_SUPPORT_REFERENCE_MARKERS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/gbk.h"

namespace pagewick {
namespace reference {

inline int32_t MarkerPos(std::string_view marker, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  marker = marker.substr(0, marker.find('\0'));
  if (text.empty() || marker.empty()) return 0;
  for (size_t i = 0; i + marker.size() <= text.size(); ++i) {
    if (text.compare(i, marker.size(), marker) != 0) continue;
    size_t run = 0;
    while (run < i && IsGbkLeadByte(static_cast<unsigned char>(text[i - 1 - run]))) {
      ++run;
    }
    if (run % 2 == 0) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

// The copy of n bytes of s from 1-based position i: i below 1 becomes 1
// without reducing n.
inline std::string Copy(std::string_view s, int64_t i, int64_t n) {
  const int64_t size = static_cast<int64_t>(s.size());
  if (size == 0) return "";
  if (i < 1) i = 1;
  if (i > size || n < 0) return "";
  if (n > size - i + 1) n = size - i + 1;
  return std::string(s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n)));
}

inline std::string TextBetween(std::string_view source, std::string_view start,
                               std::string_view end) {
  const int64_t k = MarkerPos(start, source) + static_cast<int64_t>(start.size());
  const std::string rest = Copy(source, k, static_cast<int64_t>(source.size()));
  return Copy(source, k, MarkerPos(end, rest) - 1);
}

inline std::string ReplaceEvery(std::string_view text, std::string_view marker,
                                std::string_view replacement) {
  std::string result;
  std::string rest(text);
  while (!rest.empty()) {
    const int32_t q = MarkerPos(marker, rest);
    if (q == 0) {
      result += rest;
      break;
    }
    result += rest.substr(0, static_cast<size_t>(q - 1));
    result += replacement;
    rest = Copy(rest, q + static_cast<int64_t>(marker.size()),
                static_cast<int64_t>(rest.size()));
  }
  return result;
}

}  // namespace reference
}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_REFERENCE_MARKERS_H_
