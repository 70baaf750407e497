/*
 * Cleans titles and chapter bodies into single lines and sets them out as blocks. SingleLine
 * prepares the headings, and StartBlock puts the empty line in front of a block, so nothing has to
 * be taken back at the end. Blocks appear in the order of the calls, and one BookLayout must serve
 * a whole book, since it carries the chapter count.
 */
#include "book/book_layout.h"

#include "rules/text_blanks.h"

namespace pagewick {

std::vector<std::string> BookParagraphs(std::string_view body) {
  std::vector<std::string> paragraphs;
  ForEachLine(body, [&](size_t start, size_t size, size_t) {
    const std::string_view paragraph = TrimBlanks(body.substr(start, size));
    if (!paragraph.empty()) paragraphs.emplace_back(paragraph);
  });
  return paragraphs;
}

std::string SingleLine(std::string_view text) {
  text = TrimBlanks(text);
  std::string line;
  line.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // A whole run of line ends becomes one space: "A", CR LF, CR LF, "B" gives "A B".
    if (LineEndLength(text, i) != 0) {
      while (i < text.size() && LineEndLength(text, i) != 0) i += LineEndLength(text, i);
      line += ' ';
      continue;
    }
    const size_t length = CharacterLength(text, i);
    line.append(text, i, length);
    i += length;
  }
  return line;
}

// lineEnd_ is only a view, which is sound because string literals live as long as the program.
BookLayout::BookLayout(LineEnd lineEnd)
    : lineEnd_(lineEnd == LineEnd::kCrLf ? "\r\n" : "\n") {}

void BookLayout::StartBlock(std::string* out) {
  if (started_) out->append(lineEnd_);
  started_ = true;
}

void BookLayout::AppendVolume(std::string* out, std::string_view name) {
  const std::string line = SingleLine(name);
  // Leaving before StartBlock keeps a nameless volume from adding an empty line.
  if (line.empty()) return;
  StartBlock(out);
  out->append(line).append(lineEnd_);
}

void BookLayout::AppendChapter(std::string* out, std::string_view title, std::string_view body) {
  // Titled chapters count too, so an untitled one after two titled ones is numbered 3.
  ++chapters_;
  std::string heading = SingleLine(title);
  if (heading.empty()) heading = "\xB5\xDA" + std::to_string(chapters_) + "\xD5\xC2";  // 第N章
  StartBlock(out);
  out->append(heading).append(lineEnd_);
  ForEachLine(body, [&](size_t start, size_t size, size_t) {
    const std::string_view paragraph = TrimBlanks(body.substr(start, size));
    if (paragraph.empty()) return;
    out->append("\xA1\xA1\xA1\xA1").append(paragraph).append(lineEnd_);  // 　　
  });
}

}  // namespace pagewick
