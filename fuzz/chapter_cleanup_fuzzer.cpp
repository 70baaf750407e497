// Differential fuzz target: the book's line removal, line split and blank
// trimming against the reference of the tests (characters walked from the
// start, each line searched on its own).
//
// Input: two 删除行 phrases as the first fields, the body as the rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "book/book_layout.h"
#include "rules/chapter_cleanup.h"
#include "rules/text_blanks.h"
#include "fuzz_input.h"
#include "support/reference_cleanup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  pagewick::CleanupRules rules;
  for (int k = 0; k < 2; ++k) {
    std::string phrase = input.Field();
    if (!phrase.empty()) rules.dropLines.push_back(phrase);
  }
  const std::string body = input.Rest();
  // The reference reads bytes as the window does; a four-byte code is read
  // as its character, which the differential target covers.
  for (const std::string& phrase : rules.dropLines) {
    if (pagewick::HasLosslessCode(phrase)) return 0;
  }
  if (pagewick::HasLosslessCode(body)) return 0;

  const pagewick::CleanedChapter chapter = pagewick::CleanUpChapter("", body, rules);
  std::vector<std::string> removed;
  const std::string expected = pagewick::reference::DropLines(body, rules.dropLines, &removed);
  FUZZ_CHECK(pagewick::LosslessGbkToGbk(chapter.body) == expected &&
                 chapter.removedLines == removed,
             "CleanUpChapter(\"%s\") = \"%s\", reference \"%s\"", Escaped(body).c_str(),
             Escaped(chapter.body).c_str(), Escaped(expected).c_str());

  std::vector<std::string> paragraphs;
  for (const pagewick::reference::Line& line : pagewick::reference::Lines(body)) {
    std::string trimmed = pagewick::reference::Trim(line.text);
    if (!trimmed.empty()) paragraphs.push_back(trimmed);
  }
  FUZZ_CHECK(pagewick::BookParagraphs(body) == paragraphs, "BookParagraphs(\"%s\")",
             Escaped(body).c_str());
  FUZZ_CHECK(std::string(pagewick::TrimBlanks(body)) == pagewick::reference::Trim(body),
             "TrimBlanks(\"%s\")", Escaped(body).c_str());
  return 0;
}
