// Whether a book would come out as it is: the store remembers, per book
// file, a fingerprint of what the book was last written from, so that an
// update that changed nothing of it leaves the file alone.
#ifndef PAGEWICK_DOWNLOAD_BOOK_FINGERPRINT_H_
#define PAGEWICK_DOWNLOAD_BOOK_FINGERPRINT_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/file_system.h"
#include "book/book_request.h"
#include "download/book_assembly.h"
#include "settings/book_rules.h"
#include "store/chapter_store.h"

namespace pagewick {

// What the book is made of but for the text of its chapters: the book's
// format, layout and conversion, the rules that shape the stored text
// (`shapingRules`) and the book (`rules`), the book's information and
// cover address, its chapters' addresses and volumes. Small (a hash and a
// length), never "" .
std::string BookFingerprint(const BookRequest& book, std::string_view shapingRules,
                            const BookRules& rules, const BookContents& contents,
                            std::string_view coverAddress);

// True when `book` asks to be left alone when it would not change and it
// would not: `store` last wrote book.path with `fingerprint`, no chapter of
// `contents` is in `storedNow` (the chapters stored by this update), and
// the file is still there as `files` says. Raises Failure when the store
// cannot be read.
bool BookUnchanged(ChapterStore& store, const BookRequest& book, std::string_view fingerprint,
                   const BookContents& contents, const std::unordered_set<std::string>& storedNow,
                   const FileSystem& files = SystemFileSystem());

// Remembers in `store` that book.path was written with `fingerprint`.
// Raises Failure when the store cannot be written.
void RememberBook(ChapterStore& store, const BookRequest& book, std::string_view fingerprint);

// Remembers in `store` the chapters (their addresses, GBK) book.path was
// written with, so that a later update can tell a book it would make
// shorter. Raises Failure when the store cannot be written.
void RememberBookChapters(ChapterStore& store, const BookRequest& book,
                          const std::vector<std::string>& addresses);

// What RememberBookChapters last remembered for book.path; empty when
// nothing (a book written by an earlier Pagewick). Raises Failure when the
// store cannot be read.
std::vector<std::string> LastBookChapters(ChapterStore& store, const BookRequest& book);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_BOOK_FINGERPRINT_H_
