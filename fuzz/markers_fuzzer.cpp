// Differential fuzz target: MarkerPos, TextBetween and ReplaceEvery (also in
// place) against the plain reference the tests use, which follows the byte
// rules step by step, quadratic and obviously right.
//
// Input: choice byte, then the fields marker, second marker (end marker or
// replacement), and the text as the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "rules/markers.h"
#include "support/reference_markers.h"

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
  const int32_t expected_pos = pagewick::reference::MarkerPos(first, text);
  FUZZ_CHECK(pos == expected_pos,
             "MarkerPos(\"%s\", \"%s\") = %d, reference %d",
             Escaped(first).c_str(), Escaped(text).c_str(), pos, expected_pos);

  const std::string between = pagewick::TextBetween(text, first, second);
  const std::string expected_between = pagewick::reference::TextBetween(text, first, second);
  FUZZ_CHECK(between == expected_between,
             "TextBetween(\"%s\", \"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(text).c_str(), Escaped(first).c_str(),
             Escaped(second).c_str(), Escaped(between).c_str(),
             Escaped(expected_between).c_str());

  const std::string replaced = pagewick::ReplaceEvery(text, first, second);
  const std::string expected_replaced = pagewick::reference::ReplaceEvery(text, first, second);
  FUZZ_CHECK(replaced == expected_replaced,
             "ReplaceEvery(\"%s\", \"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(text).c_str(), Escaped(first).c_str(),
             Escaped(second).c_str(), Escaped(replaced).c_str(),
             Escaped(expected_replaced).c_str());
  std::string in_place = text;
  pagewick::ReplaceEveryInPlace(&in_place, first, second);
  FUZZ_CHECK(in_place == expected_replaced,
             "ReplaceEveryInPlace(\"%s\", \"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(text).c_str(), Escaped(first).c_str(),
             Escaped(second).c_str(), Escaped(in_place).c_str(),
             Escaped(expected_replaced).c_str());
  return 0;
}
