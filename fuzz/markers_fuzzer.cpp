// Differential fuzz target: MarkerPos, TextBetween and ReplaceEvery against
// a plain reference that follows the byte rules step by step, quadratic and
// obviously right.
//
// Input: choice byte, then the fields marker, second marker (end marker or
// replacement), and the text as the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "rules/markers.h"

namespace {

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The bytes before the first zero byte.
std::string_view SearchedExtent(std::string_view s) {
  const size_t zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

// Index i is the second byte of a character when the run of lead bytes that
// ends just before it, counted backwards, has odd length.
bool IsTrailPosition(std::string_view text, size_t i) {
  size_t run = 0;
  while (i > 0 && IsLead(static_cast<unsigned char>(text[i - 1]))) {
    ++run;
    --i;
  }
  return run % 2 == 1;
}

int32_t ReferenceMarkerPos(std::string_view marker, std::string_view text) {
  const std::string_view m = SearchedExtent(marker);
  const std::string_view t = SearchedExtent(text);
  if (m.empty() || t.empty()) return 0;
  for (size_t i = 0; i + m.size() <= t.size(); ++i) {
    if (t.compare(i, m.size(), m) == 0 && !IsTrailPosition(t, i)) {
      return static_cast<int32_t>(i + 1);
    }
  }
  return 0;
}

// The copy of n bytes of s from 1-based position i, with the clamping of
// the range copy: i below 1 becomes 1 without reducing n.
std::string RangeCopy(std::string_view s, int64_t i, int64_t n) {
  if (s.empty()) return std::string();
  if (i < 1) i = 1;
  const int64_t length = static_cast<int64_t>(s.size());
  if (i > length) return std::string();
  if (n < 0) return std::string();
  if (n > length - i + 1) n = length - i + 1;
  return std::string(s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n)));
}

std::string ReferenceTextBetween(std::string_view source,
                                 std::string_view start_marker,
                                 std::string_view end_marker) {
  const int64_t p = ReferenceMarkerPos(start_marker, source);
  const int64_t k = p + static_cast<int64_t>(start_marker.size());
  const std::string rest =
      RangeCopy(source, k, static_cast<int64_t>(source.size()));
  const int64_t q = ReferenceMarkerPos(end_marker, rest);
  return RangeCopy(source, k, q - 1);
}

std::string ReferenceReplaceEvery(std::string_view text, std::string_view marker,
                                  std::string_view replacement) {
  std::string result;
  std::string rest(text);
  while (!rest.empty()) {
    const int32_t q = ReferenceMarkerPos(marker, rest);
    if (q == 0) {
      result += rest;
      break;
    }
    result.append(rest, 0, static_cast<size_t>(q - 1));
    result += replacement;
    const size_t after = static_cast<size_t>(q - 1) + marker.size();
    rest = after < rest.size() ? rest.substr(after) : std::string();
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const std::string first = input.Field();
  const std::string second = input.Field();
  std::string text = input.Rest();
  // Planting the marker in the text now and then makes hits common even
  // where the fuzzer has not learned the marker bytes yet.
  if (choice & 1) text.insert(text.size() / 2, first);
  if (choice & 2) text.insert(text.size() / 3, second);

  const int32_t pos = pagewick::MarkerPos(first, text);
  const int32_t expected_pos = ReferenceMarkerPos(first, text);
  FUZZ_CHECK(pos == expected_pos,
             "MarkerPos(\"%s\", \"%s\") = %d, reference %d",
             Escaped(first).c_str(), Escaped(text).c_str(), pos, expected_pos);

  const std::string between = pagewick::TextBetween(text, first, second);
  const std::string expected_between = ReferenceTextBetween(text, first, second);
  FUZZ_CHECK(between == expected_between,
             "TextBetween(\"%s\", \"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(text).c_str(), Escaped(first).c_str(),
             Escaped(second).c_str(), Escaped(between).c_str(),
             Escaped(expected_between).c_str());

  const std::string replaced = pagewick::ReplaceEvery(text, first, second);
  const std::string expected_replaced = ReferenceReplaceEvery(text, first, second);
  FUZZ_CHECK(replaced == expected_replaced,
             "ReplaceEvery(\"%s\", \"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(text).c_str(), Escaped(first).c_str(),
             Escaped(second).c_str(), Escaped(replaced).c_str(),
             Escaped(expected_replaced).c_str());
  return 0;
}
