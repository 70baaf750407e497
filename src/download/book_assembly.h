// The book of a novel, made from its chapter store: the chapters of the
// book in order, cleaned by the rules of [净化], converted to another
// script when asked, arranged in the asked layout and written in the asked
// format.
#ifndef PAGEWICK_DOWNLOAD_BOOK_ASSEMBLY_H_
#define PAGEWICK_DOWNLOAD_BOOK_ASSEMBLY_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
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

// Writes a download's book while its chapters arrive, on a thread of its
// own, so that the book is done soon after the last page: the chapters of
// the book expected once the download has stored all it waits for are
// written in the book's order as far as they are stored, into the
// temporary file of the book (or the EPUB's scratch file) beside it. At the
// end Finish() either completes that file with the book as it then is,
// when the chapters written are its start, or drops it. The book's file is
// untouched until a complete book replaces it, as with AssembleBook; a
// text book's target must be BookTarget::kFile.
class BookFollower {
 public:
  // `expected` is the book (without its cover) if every chapter the
  // download waits for is stored; `ready` those of its addresses whose
  // stored chapters are final now; `unsettled` those that a commit does not
  // make final (their text may still be put back). The store is read while
  // `storeLock` is held, and must outlive the follower.
  BookFollower(ChapterStore& store, std::mutex& storeLock, BookContents expected,
               std::unordered_set<std::string> ready,
               std::unordered_set<std::string> unsettled, const CleanupRules& cleanup,
               const BookRequest& book);
  // Drops the followed file, unless Finish() put it in place.
  ~BookFollower();
  BookFollower(const BookFollower&) = delete;
  BookFollower& operator=(const BookFollower&) = delete;

  // The chapters of `addresses` are committed to the store. Returns at once.
  void Committed(const std::vector<std::string>& addresses);

  // Stops writing chapters and returns once the follower's thread no longer
  // reads the store: from then on the store is the caller's alone.
  void Pause();

  // Writes the book of `contents` as AssembleBook does (its cover
  // included), to the same bytes, when the chapters followed are the start
  // of it and following met no failure: the rest from the store, then the
  // file is put in place; appends to *placeholders and *remarks as
  // AssembleBook does, and returns true. Otherwise drops what was followed
  // and returns false, leaving the book's file as it was and nothing
  // appended: the caller then writes the book itself. Pauses first.
  bool Finish(const BookContents& contents, std::vector<PlaceholderChapter>* placeholders,
              std::vector<UpdateRemark>* remarks);

  // How many chapters were written while following (for tests and
  // benchmarks): those that Finish() did not have to write.
  size_t followed() const;

 private:
  // The most chapters, and about the most bytes, read in one hold of the
  // store's lock.
  static constexpr size_t kReadChapters = 64;
  static constexpr size_t kReadBytes = size_t{2} << 20;
  struct Dropped {};
  void Run();
  template <typename Chapters>
  void Follow(Chapters& chapters);
  template <typename Chapters>
  bool Rest(Chapters& chapters);
  bool ReadyLocked(const std::string& address) const;

  ChapterStore& store_;
  std::mutex& storeLock_;
  const BookContents expected_;
  const std::unordered_set<std::string> ready_;
  const std::unordered_set<std::string> unsettled_;
  const CleanupRules& cleanup_;
  const BookRequest& book_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the thread: a chapter, a pause, a decision
  std::condition_variable resting_;  // the caller: the thread rests or ended
  std::unordered_set<std::string> committed_;
  size_t written_ = 0;       // chapters of expected_ written
  bool pausing_ = false;
  bool rests_ = false;       // the thread waits for the decision, or ended
  bool decided_ = false;
  const BookContents* final_ = nullptr;  // the book to complete; null: drop
  bool failed_ = false;      // something failed on the thread; nothing to keep
  bool done_ = false;        // the book is in place
  std::vector<PlaceholderChapter> placeholders_;
  std::vector<UpdateRemark> remarks_;
  std::thread thread_;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_BOOK_ASSEMBLY_H_
