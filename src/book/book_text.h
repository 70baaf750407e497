// The file bytes of a text book from the novel's text: the chapters
// appended as the window appends them (title, LF CR, body), in lossless GBK.
#ifndef PAGEWICK_BOOK_BOOK_TEXT_H_
#define PAGEWICK_BOOK_BOOK_TEXT_H_

#include <string>
#include <string_view>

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

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_BOOK_TEXT_H_
