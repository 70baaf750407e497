// The chapter store: what earlier runs fetched of one novel, so that a run
// can resume after an interruption and an update fetches only new chapters.
//
// One SQLite database per novel, in WAL mode, written one transaction per
// Put() or PutAll(): a run killed at any moment (SIGKILL included) loses no
// chapter that Put() or PutAll() had returned for. The store holds, per chapter, its
// place in the list, its address, the title as cut, the cleaned body, when
// it was fetched, whether its text is a site's placeholder, where it stood
// when it left the list and, when asked for, the pages it was made of; per novel, the list address and the rules
// in force, as text. Titles, bodies and pages are lossless GBK
// (base/lossless_gbk.h), so every output is made from them without loss.
//
// A store of format 1 (written by an earlier Pagewick, in whichever text
// form its run used) is brought over to this format when it is opened, in
// one transaction: GB18030 text is turned into lossless GBK; GBK text is
// kept and its chapters are marked lossy (characters GBK lacks were lost
// when they were fetched; StoredChapter::lossy). A store of format 2 (whose
// codes a GBK page's own bytes could look like, and whose rules read the
// codes as they stood) is brought over likewise: its text in today's form,
// each chapter that held a code marked for refetching (RereadCount).
//
// A store is held by a lock on the file beside it (its path and "-lock")
// from open to destruction, so a second ChapterStore on the same file, in
// this process or another, fails with ChapterStoreBusy instead of
// interleaving its writes. A store of
// a newer format, a damaged one, one that is no chapter store and one that
// belongs to another list address are refused with a Failure and left
// exactly as they are; nothing is ever rebuilt silently.
//
// Every failure is a Failure whose message names the store's path.
// Objects are used from one thread at a time.
#ifndef PAGEWICK_STORE_CHAPTER_STORE_H_
#define PAGEWICK_STORE_CHAPTER_STORE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/file_system.h"

namespace pagewick {

class FileLock;
class SqliteDatabase;
class SqliteStatement;

// One chapter as the store keeps it. Texts are lossless GBK.
struct StoredChapter {
  int64_t place = 0;        // 1-based place in the list when it was stored
  std::string address;      // the chapter's address as made from the list (GBK)
  std::string title;        // as cut from the page
  std::string body;         // as cleaned
  int64_t fetchedAt = 0;    // seconds since 1970-01-01 00:00 UTC
  bool placeholder = false;  // the site gave a placeholder, not the chapter
  bool lossy = false;        // stored by format 1 in GBK only (read-only)
  std::vector<std::string> pages;  // the pages, in order; empty unless kept
};

// A chapter that left the list, and where it stood there: its place and
// the addresses of the chapters before and after it ("" at an end of the
// list, or when that chapter is no longer stored). Lossless GBK.
struct LeftChapter {
  std::string address;
  size_t place = 0;  // 1-based, in the list it left
  std::string after;
  std::string before;
};

// Another run holds the store. Message: "The chapter store <path> is busy:
// another run is working on this novel".
class ChapterStoreBusy : public Failure {
 public:
  using Failure::Failure;
};

// The file name of a novel's store in the default folder: "novel-" and 16
// lowercase hex digits of a 64-bit FNV-1a hash of the list address, then
// ".sqlite". Only [0-9a-z.-] occur, whatever the address holds.
std::string ChapterStoreFileName(std::string_view listAddress);

// The default folder for stores: UserStateFolder() (base/user_folders.h),
// $XDG_STATE_HOME/pagewick/ or ~/.local/state/pagewick/. Ends in "/".
// Reads the environment only; creates nothing.
std::string DefaultChapterStoreFolder();

// DefaultChapterStoreFolder() + ChapterStoreFileName(listAddress), after
// creating the missing folders (mode 0700). Throws Failure("Cannot create
// the folder <the folder that failed>: <system text>") when that fails.
std::string DefaultChapterStorePath(std::string_view listAddress);

class ChapterStore {
 public:
  // The format this program writes; a store of a higher one is refused,
  // one of format 1 is brought over.
  static constexpr int64_t kFormatVersion = 3;

  // Opens the store at `path` (file-system bytes), creating it for
  // `listAddress` when the file does not exist or is empty. Throws
  //  - ChapterStoreBusy when another ChapterStore holds the file;
  //  - Failure("The chapter store <path> was written by a newer Pagewick
  //    (format N; this one reads 3). It was left as it is") for a newer
  //    format;
  //  - Failure("The chapter store <path> is damaged (<SQLite's text>). It
  //    was left as it is; move it away to start afresh") for a file that is
  //    not a database, a damaged one and one whose tables are incomplete;
  //  - Failure("<path> is not a Pagewick chapter store. It was left as it
  //    is") for another program's database;
  //  - Failure("The chapter store <path> belongs to another novel (list
  //    address <address>)") when the stored list address differs;
  //  - Failure("Cannot use the chapter store <path>: <SQLite's text>") when
  //    the file cannot be opened or written.
  ChapterStore(const std::string& path, std::string_view listAddress);
  ~ChapterStore();
  ChapterStore(const ChapterStore&) = delete;
  ChapterStore& operator=(const ChapterStore&) = delete;

  const std::string& path() const { return path_; }

  // How many chapters this open brought over from format 2 and marked for
  // refetching; 0 for a store that was of this format already.
  size_t RereadCount() const { return reread_; }


  // The rules text saved with SaveRules(), "" until the first save.
  std::string Rules();
  // Replaces the saved rules text in one transaction.
  void SaveRules(std::string_view rulesText);

  // Stores `chapter` in one transaction, replacing an earlier chapter of
  // the same address (its pages included) and clearing its refetch mark.
  // The chapter is stored once this returns.
  void Put(const StoredChapter& chapter);
  // Put() for each of `chapters`, in that order, all in one transaction: all
  // are stored once this returns, or (on a Failure) none is. A commit costs
  // far more than a chapter's rows, so a run stores its chapters in batches.
  void PutAll(const std::vector<StoredChapter>& chapters);
  // Starts copying what the log holds into the store and syncing it, on a
  // thread and a connection of the store's own, and returns at once: the
  // commits and reads meanwhile wait neither for it nor for a sync, the log
  // need not grow, and a store closed after it finds nothing left to copy.
  // Does nothing while an earlier one still runs. Changes no chapter and
  // promises nothing more than a commit does; a checkpoint that cannot run
  // is left to a later one. The destructor waits for it. A store nobody
  // checkpoints is checkpointed by its commits once the log holds
  // kLogPages pages, and by its closing.
  void StartCheckpoint();
  static constexpr int kLogPages = 1024;

  // The addresses that have a chapter not marked for refetching: what a
  // resumed or updated run need not fetch again.
  std::unordered_set<std::string> CurrentAddresses();

  // The addresses of `list` that CurrentAddresses() lacks, in list order,
  // each once: what a run must fetch.
  std::vector<std::string> MissingFrom(const std::vector<std::string>& list);

  // Marks the chapters of these addresses for refetching. Their stored
  // text stays readable until Put() replaces it, and the mark survives
  // until then, also across runs. Returns how many stored chapters it
  // marked; unknown addresses are passed over.
  size_t MarkForRefetch(const std::vector<std::string>& addresses);
  // Marks the chapters of the last `count` distinct addresses of `list`.
  size_t MarkLastForRefetch(const std::vector<std::string>& list, size_t count);

  // The chapter stored for `address`, with its pages when `withPages`.
  // False when there is none.
  bool Get(std::string_view address, bool withPages, StoredChapter* chapter);

  // Calls `visit` for the stored chapter of each address of `addresses`,
  // in that order (twice for an address listed twice), without pages;
  // addresses without a chapter are skipped and, when `missing` is given,
  // appended to it. The chapter passed is valid only during the call.
  void ForEach(const std::vector<std::string>& addresses,
               const std::function<void(const StoredChapter&)>& visit,
               std::vector<std::string>* missing = nullptr);

  // Appends to *novel, for each address of `addresses` that has a chapter,
  // in that order: title, LF, CR, body. Reserves the exact size first, so
  // memory peaks at the text itself. Addresses without a chapter are
  // skipped and, when `missing` is given, appended to it.
  void AppendNovelText(const std::vector<std::string>& addresses, std::string* novel,
                       std::vector<std::string>* missing = nullptr);

  // How many chapters the store holds.
  size_t ChapterCount();

  // The addresses of `list` (each once, in list order) whose stored
  // chapter is a placeholder.
  std::vector<std::string> PlaceholdersOf(const std::vector<std::string>& list);
  // Sets the placeholder mark of the chapter of `address`, when there is
  // one (rules that tell placeholders changed).
  void SetPlaceholder(std::string_view address, bool placeholder);
  // A value kept with the novel under `key` ("" until set), and setting it
  // in one transaction: what the novel's runs need to remember besides its
  // chapters (the rules that tell placeholders, for one).
  std::string Setting(std::string_view key);
  void SetSetting(std::string_view key, std::string_view value);

  // Marks the stored chapters of `chapters` as ones that left the list,
  // keeping their places and their neighbours (as the neighbours' chapters,
  // so a neighbour that later moves to a new address is still found), all
  // in one transaction. A chapter marked already keeps its first mark;
  // unknown addresses, and neighbours the store lacks, are passed over.
  void MarkLeft(const std::vector<LeftChapter>& chapters);
  // The chapters so marked, in the order they were marked, their
  // neighbours at their addresses of now. Put() and UnmarkLeft() end a
  // mark.
  std::vector<LeftChapter> LeftChapters();
  void UnmarkLeft(const std::vector<std::string>& addresses);

  // Gives the chapter of each `from` address the `to` address of its pair,
  // keeping everything else of it, all in one transaction. A pair whose
  // `from` has no chapter, or whose `to` has one already, is passed over.
  // Returns how many chapters moved.
  size_t MoveChapters(const std::vector<std::pair<std::string, std::string>>& moves);

  // Gives the store to the novel's new list address `listAddress` and each
  // chapter the address `rewrite` makes of its own, in one transaction; a
  // chapter whose new address another one already has keeps its own. A
  // store so moved opens for `listAddress` only.
  void Relocate(std::string_view listAddress,
                const std::function<std::string(std::string_view)>& rewrite);

  // The addresses of `list` that have a stored chapter (marked for
  // refetching or not).
  std::unordered_set<std::string> HeldAmong(const std::vector<std::string>& list);
  // How many chapters of `addresses` are lossy (StoredChapter::lossy).
  size_t LossyCount(const std::vector<std::string>& addresses);

 private:
  [[noreturn]] void Raise(const std::exception& error) const;
  void Create(std::string_view listAddress);
  void BringOverFormat1();
  void BringOverFormat2();
  void Check(std::string_view listAddress);
  void PutRange(const StoredChapter* first, const StoredChapter* last);
  void RestartLog();
  // The rows of one chapter, inside the caller's transaction.
  void Write(const StoredChapter& chapter);

  std::string path_;
  std::string shown_;  // path_ in a Failure's text form
  size_t reread_ = 0;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<SqliteDatabase> db_;
  std::unique_ptr<SqliteDatabase> checkpointer_;  // StartCheckpoint's only
  std::mutex checkpointMutex_;                     // guards checkpointThread_
  std::thread checkpointThread_;
  std::atomic<bool> checkpointing_{false};
  std::unique_ptr<SqliteStatement> find_;   // one chapter by address
  std::unique_ptr<SqliteStatement> sizes_;  // its title and body sizes
  // Put's statements, compiled once: a run stores thousands of chapters.
  std::unique_ptr<SqliteStatement> upsert_;
  std::unique_ptr<SqliteStatement> dropPages_;
  std::unique_ptr<SqliteStatement> addPage_;
};

}  // namespace pagewick

#endif  // PAGEWICK_STORE_CHAPTER_STORE_H_
