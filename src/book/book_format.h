// The kinds of book a novel can be written as.
#ifndef PAGEWICK_BOOK_BOOK_FORMAT_H_
#define PAGEWICK_BOOK_BOOK_FORMAT_H_

namespace pagewick {

enum class BookFormat {
  kTxt,      // GBK, byte for byte the window's novel file
  kTxtUtf8,  // the same text in UTF-8 with LF line ends, every character kept
  kEpub,     // an EPUB 3 book
};

// "txt", "txt-utf8", "epub".
const char* BookFormatName(BookFormat format);

// The end of a book's default file name: ".txt", ".utf8.txt", ".epub", so
// that books of one novel in several formats never replace one another.
const char* BookFileEnding(BookFormat format);

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_BOOK_FORMAT_H_
