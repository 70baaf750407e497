// The book of a novel, made from its chapter store: the chapters of the
// book in order, cleaned by the rules of [净化], converted to another
// script when asked, arranged in the asked layout and written in the asked
// format.
#ifndef PAGEWICK_DOWNLOAD_BOOK_ASSEMBLY_H_
#define PAGEWICK_DOWNLOAD_BOOK_ASSEMBLY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "book/book_request.h"
#include "book/output_file.h"
#include "download/update_remark.h"
#include "settings/book_rules.h"
#include "store/chapter_store.h"

namespace pagewick {

// What a book holds besides its chapters' text. Texts are lossless GBK.
struct BookContents {
  std::vector<std::string> addresses;  // the chapters, in the book's order
  std::vector<size_t> places;          // their places in the list
  std::vector<int> volumeOf;           // index into `volumes`, -1 for none
  std::vector<std::string> volumes;    // names, cleaned as labels
  std::string title;                   // the novel's name
  std::string author;
  std::string description;
  std::string listAddress;             // the book's identity
  std::string cover;                   // image bytes, "" for none
};

// Writes `book` from `store`: every chapter of contents.addresses (each
// must be stored) cleaned by `cleanup` (CleanUpChapter), its title, text,
// volume name, author and description converted by book.convert when set
// (OpenCC), then, by format and layout:
//  - txt, txt-utf8 in the window's layout: title, LF CR, body per chapter
//    (TextFileBytes);
//  - txt, txt-utf8 in the book layout: BookLayout, CR LF or LF, with each
//    volume's name before its first chapter of the book;
//  - epub: the EPUB with volumes, author, description and cover.
// Appends the book's placeholder chapters to *placeholders and what the
// reader should know (a cover left out) to *remarks. The book is made and
// written a chapter at a time, so memory stays the same whatever its size;
// a text book goes to `target` as WriteTextBook writes it
// (book/output_file.h), replacing a file only once it is complete. Raises
// Failure when the conversion is unknown or the file cannot be written;
// the file is then as it was.
void AssembleBook(ChapterStore& store, const BookContents& contents,
                  const CleanupRules& cleanup, const BookRequest& book, BookTarget target,
                  std::vector<PlaceholderChapter>* placeholders,
                  std::vector<UpdateRemark>* remarks);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_BOOK_ASSEMBLY_H_
