// Differential fuzz target: CleanChapterText against the reference cleaner
// of the tests (a literal walk of its three stages, with a hand-written
// matcher for "<.*?>|&nbsp;" in place of the regular-expression engine).
//
// Input: the line-break marker as the first field, the body as the rest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/chapter_text_cleaner.h"
#include "fuzz_input.h"
#include "support/reference_cleaner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  const std::string marker = input.Field();
  const std::string body = input.Rest();

  const std::string cleaned = pagewick::CleanChapterText(body, marker);
  const std::string expected = pagewick::reference::CleanChapterText(body, marker);
  FUZZ_CHECK(cleaned == expected,
             "CleanChapterText(\"%s\", \"%s\") = \"%s\", reference \"%s\"",
             Escaped(body).c_str(), Escaped(marker).c_str(),
             Escaped(cleaned).c_str(), Escaped(expected).c_str());
  return 0;
}
