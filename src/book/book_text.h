// The file bytes of a text book from the novel's text: the chapters
// appended as the window appends them (title, LF CR, body), in lossless GBK.
#ifndef PAGEWICK_BOOK_BOOK_TEXT_H_
#define PAGEWICK_BOOK_BOOK_TEXT_H_

#include <string>
#include <string_view>

#include "base/file_system.h"
#include "book/book_format.h"

namespace pagewick {

// The bytes of a txt or txt-utf8 file of `text` (lossless GBK):
//  txt:      the window's GBK bytes (LosslessGbkToGbk), "?" for every
//            character GBK lacks, line breaks as they are;
//  txt-utf8: the text in UTF-8 with every character kept and every line end
//            (LF CR, CR LF, LF or CR alone) written as one LF.
// The text is taken over, so a book is never held twice. Never fails.
std::string TextFileBytes(std::string text, BookFormat format);

// `text` with every LF CR, CR LF, lone LF and lone CR as one LF.
std::string WithLfLineEnds(std::string_view text);

// The file bytes of a text book made as its text comes, piece by piece
// (lossless GBK), handed to `write` as they are made, so neither the text
// nor its bytes is ever held whole. What it writes for a run of pieces
// equals, byte for byte, the bytes of their whole text, as long as every
// piece but the last ends in a LF or CR or is followed by a piece that
// begins with one: a line end is never part of another character, so no
// character spans two pieces. Never fails; `write` may throw.
class TextBookBytes {
 public:
  enum class Form {
    kGbk,        // TextFileBytes for txt
    kUtf8Lf,     // TextFileBytes for txt-utf8
    kUtf8,       // LosslessGbkToUtf8, line ends as they are
  };

  TextBookBytes(Form form, WriteBytes write);

  void Add(std::string_view piece);

 private:
  Form form_;
  WriteBytes write_;
  char openLineEnd_ = 0;  // a LF or CR just written whose partner is part of it
  std::string bytes_;
};

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_BOOK_TEXT_H_
