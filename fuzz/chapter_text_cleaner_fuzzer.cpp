// Differential fuzz target: CleanChapterText against the literal walk of its
// three stages, with a hand-written matcher for "<.*?>|&nbsp;" in place of
// the regular-expression engine.
//
// Input: the line-break marker as the first field, the body as the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "download/chapter_text_cleaner.h"
#include "fuzz_input.h"
#include "rules/markers.h"

namespace {

// The bytes that "." does not match under the newline convention ANY in
// 8-bit mode.
bool IsLineEnd(unsigned char c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

// The leftmost match of "<.*?>|&nbsp;" that starts at or after `from`, as
// [start, end); false when there is none. A "<" matches up to the first ">"
// after it when no line end stands between them. When the walk from a "<"
// meets a line end (or the end of the body) first, every "<" before that
// point fails the same way, so those are skipped in one step.
bool FindTagOrNbsp(std::string_view body, size_t from, size_t* start,
                   size_t* end) {
  static constexpr std::string_view kNbsp = "&nbsp;";
  size_t no_tag_before = 0;
  for (size_t i = from; i < body.size(); ++i) {
    if (body[i] == '<' && i >= no_tag_before) {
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
      no_tag_before = j;
    } else if (body.compare(i, kNbsp.size(), kNbsp) == 0) {
      *start = i;
      *end = i + kNbsp.size();
      return true;
    }
  }
  return false;
}

std::string ReferenceClean(std::string_view raw, std::string_view marker) {
  std::string body = pagewick::ReplaceEvery(raw, marker, "\x0A\x0D");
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
    body = pagewick::ReplaceEvery(body, entity, replacement);
  }
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  const std::string marker = input.Field();
  const std::string body = input.Rest();

  const std::string cleaned = pagewick::CleanChapterText(body, marker);
  const std::string expected = ReferenceClean(body, marker);
  FUZZ_CHECK(cleaned == expected,
             "CleanChapterText(\"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(body).c_str(), Escaped(marker).c_str(),
             Escaped(cleaned).c_str(), Escaped(expected).c_str());
  return 0;
}
