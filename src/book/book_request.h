// The book a front end asks for, and what a written book tells back about
// its chapters.
#ifndef PAGEWICK_BOOK_BOOK_REQUEST_H_
#define PAGEWICK_BOOK_BOOK_REQUEST_H_

#include <cstddef>
#include <string>

#include "book/book_format.h"

namespace pagewick {

// How a text book arranges its chapters.
enum class TextLayout {
  kWindow,  // as the window appends them (title, LF CR, body)
  kBook,    // blocks with one empty line between them, indented paragraphs
};

// The book to write.
struct BookRequest {
  BookFormat format = BookFormat::kTxt;
  TextLayout layout = TextLayout::kWindow;
  std::string convert;  // an OpenCC configuration ("s2t", ...), "" for none
  std::string path;     // file-system bytes
  // Leave the book as it is when it would come out the same: nothing of it
  // was stored by this update and it was last written from the same
  // chapters, rules and options (the store remembers what it wrote), and
  // the file is still there.
  bool onlyWhenChanged = false;
};

// A chapter of the book whose text is a site's placeholder. Texts are UTF-8.
struct PlaceholderChapter {
  size_t place = 0;
  std::string address;
  std::string title;
};

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_BOOK_REQUEST_H_
