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
  // The reference reads the bytes as the window does; the cleanup gets them
  // as the engine holds them, and must give the window's bytes.
  pagewick::CleanupRules held = rules;
  for (std::string& phrase : held.dropLines) phrase = pagewick::WindowBytesToLossless(phrase);
  const pagewick::CleanedChapter chapter =
      pagewick::CleanUpChapter("", pagewick::WindowBytesToLossless(body), held);
  std::vector<std::string> lines;
  for (const std::string& line : chapter.removedLines) {
    lines.push_back(pagewick::LosslessGbkToGbk(line));
  }
  std::vector<std::string> removed;
  const std::string expected = pagewick::reference::DropLines(body, rules.dropLines, &removed);
  FUZZ_CHECK(pagewick::LosslessGbkToGbk(chapter.body) == expected && lines == removed,
             "CleanUpChapter(\"%s\") = \"%s\", reference \"%s\"", Escaped(body).c_str(),
             Escaped(pagewick::LosslessGbkToGbk(chapter.body)).c_str(), Escaped(expected).c_str());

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
