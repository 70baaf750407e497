// The reader's arrangement of a book's text ("book" layout): blocks with
// exactly one empty line between two blocks and none before the first. A
// volume block is the volume name alone on its line; a chapter block is the
// title on its line, then each paragraph on a line of its own that begins
// with two full-width spaces and ends without blanks. The text ends with
// one line break.
//
// Texts in and out are lossless GBK (base/lossless_gbk.h); blanks and line
// ends are those of rules/text_blanks.h. The caller converts the result
// for the file.
#ifndef PAGEWICK_BOOK_BOOK_LAYOUT_H_
#define PAGEWICK_BOOK_BOOK_LAYOUT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

// The paragraphs of a chapter body: each line (LF CR, CR LF, LF and CR end
// one) that holds more than blanks, without the blanks ("&nbsp;", "&emsp;",
// "&ensp;" and full-width spaces among them) at its start and its end, in
// order. No indent is added. Never fails.
std::vector<std::string> BookParagraphs(std::string_view body);

// A title or a volume name as one line: without blanks and line ends at
// its start and end, each run of line ends inside it one ASCII space.
std::string SingleLine(std::string_view text);

// Lays out a book block after block. *out may be written out and emptied
// between calls: the layout keeps only whether a block was written and how
// many chapters.
class BookLayout {
 public:
  enum class LineEnd { kCrLf, kLf };  // "txt" and "txt-utf8"

  explicit BookLayout(LineEnd lineEnd);

  // Appends the block of a volume to *out. A name that is empty as a
  // single line gives no block at all.
  void AppendVolume(std::string* out, std::string_view name);

  // Appends the block of a chapter to *out: SingleLine(title), or "第N章"
  // when that is empty (N counting the chapters of this layout from 1),
  // then "　　" and each of BookParagraphs(body).
  void AppendChapter(std::string* out, std::string_view title, std::string_view body);

 private:
  void StartBlock(std::string* out);

  std::string_view lineEnd_;
  bool started_ = false;
  size_t chapters_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_BOOK_LAYOUT_H_
