// Following a serial: the one engine call with which every front end
// downloads a novel or brings it up to date.
//
// The call fetches the list page(s), scans them for chapters, fetches what
// the chapter store lacks (the rest of an interrupted run, new chapters,
// what the request asks to fetch again), several pages at once and in list
// order, following chapters that span several pages, stores each chapter
// the moment it is complete, and writes the book from the store. It tells
// a listener what happens and stops soon after `cancel` becomes true,
// keeping every chapter stored. No front end type crosses into it.
#ifndef PAGEWICK_DOWNLOAD_SERIAL_UPDATE_H_
#define PAGEWICK_DOWNLOAD_SERIAL_UPDATE_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "book/book_format.h"
#include "book/book_request.h"
#include "download/download_policy.h"
#include "download/update_remark.h"
#include "fetch/page_text.h"
#include "rules/paged_chapter.h"
#include "settings/serial_rules.h"

namespace pagewick {

class FetchSession;

// What to fetch.
struct UpdateRequest {
  EncodingChoice encoding = EncodingChoice::kRules;
  size_t refreshLast = 0;  // fetch the last N listed chapters again
  bool refetchAll = false;  // fetch every listed chapter again
  bool keepPages = false;  // store the pages too, so changed rules cut them again
  // The chapter store (file-system bytes); "" for the default one of the
  // list address (DefaultChapterStorePath).
  std::string storePath;
  // Only list places first..last (1-based, after the list's duplicates are
  // dropped) are fetched and written; last 0 means to the end. A book that
  // starts inside a volume still names the volume first.
  size_t firstPlace = 1;
  size_t lastPlace = 0;
  // Fetch again the stored chapters of list places refetchFirst..refetchLast
  // (1-based, last 0 = to the end; none while refetchFirst is 0), and the
  // last `recheckLast` listed chapters that were stored before this update.
  // Unlike `fresh` and `refreshLast` these leave no mark in the store: a
  // chapter whose page fails keeps its stored text, one whose new text is
  // the same is left as it was (and does not make the book be written
  // again), and a placeholder never replaces a chapter's text.
  size_t refetchFirst = 0;
  size_t refetchLast = 0;
  size_t recheckLast = 0;
  // A book that goes to a file is written while its chapters arrive, so it
  // is done soon after the last page; the bytes are the same either way.
  // False writes it only once the chapters are in.
  bool followBook = true;
};

// How an update ended.
enum class UpdateOutcome {
  kComplete,     // every listed chapter is in the book
  kSomeFailed,   // chapters failed; the book ends before the first missing one
  kInterrupted,  // cancelled; the book is a beginning of the novel
  kListFailed,   // a list page could not be had; nothing written
  kRefused,      // rules that do not work, or a store that cannot be used
  kStoreBusy,    // another run holds the novel's store
  kWriteFailed,  // the book could not be written
};

// Which list marker a list page lacks, or a list whose links the chapter
// markers no longer find.
enum class ListMisfit {
  kNone,
  kStartMissing,  // 列表开始 is not on the page
  kEndMissing,    // 列表结束 is not behind 列表开始
  kNoChapterLink,  // the list region holds no chapter link, though the store holds chapters
};

// What the first list page says of the novel's course, read with the
// status markers of [书籍] (状态开始, 状态结束).
enum class SerialStatus {
  kNoMarkers,  // the rules set no status markers
  kNotFound,   // the page lacks the start marker, or the status is empty
  kOngoing,    // a status that does not say finished (连载中)
  kFinished,   // a status that does (完本, 完结, 已完结: StatusSaysFinished)
};

// Every text below is UTF-8.
struct ChapterProblem {
  size_t place = 0;  // 1-based place in the list
  std::string address;
  PageFailure why;   // a page that could not be had; kind kNone for a misfit
  std::string pageAddress;  // the further page that could not be had, "" for the first
  BodyMisfit misfit = BodyMisfit::kNone;
  size_t misfitPage = 0;  // 1-based page lacking the body marker
};

// A book the update left as it was rather than make it shorter.
struct KeptBook {
  size_t chapters = 0;  // the chapters of the book as last written; 0: not kept
  size_t wanted = 0;    // the chapters the update would have written
  // The first chapter of the book that the shorter one lacks: its place in
  // the list (1-based) and its title as the book holds it ("" unknown).
  size_t place = 0;
  std::string title;
  // Why it is missing: its failure in this update; place 0 when it did
  // not fail now (an interrupted update, a list that changed its address).
  ChapterProblem failure;
};

// A stored chapter fetched again whose text the site had changed.
struct ChangedChapter {
  size_t place = 0;
  std::string title;  // the new one
};

struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::kComplete;
  // For kRefused, kStoreBusy and kWriteFailed: the store's, the file
  // layer's or the system's own text (English), for a details view; ""
  // otherwise. The outcome (and listFailure, listMisfit) says what happened.
  std::string detail;
  std::string listAddress;  // where the list was read
  size_t listed = 0;        // chapters in the list
  size_t written = 0;       // chapters in the book
  size_t fetched = 0;       // chapters stored by this update
  size_t newChapters = 0;   // of those, chapters the store had never held
  size_t newPlaceholders = 0;  // of those, chapters stored as a site's placeholder
  size_t fromStore = 0;     // chapters of the book that were in the store before
  std::vector<ChapterProblem> failed;
  // Chapters of the book whose text is a site's placeholder: written as
  // they are, fetched again by every later update until the site gives
  // the chapter. An update whose only open chapters are these is complete.
  std::vector<PlaceholderChapter> placeholders;
  std::vector<size_t> missing;  // places the store lacks, ascending
  // Chapters stored by this update whose first page lacks a title marker:
  // their titles are empty.
  size_t titlesMissing = 0;
  // kListFailed because the list's pages do not fit the list markers (on
  // page `listMisfitPage`, 1-based), or name no chapter any more.
  ListMisfit listMisfit = ListMisfit::kNone;
  size_t listMisfitPage = 0;
  // The book was not replaced by a shorter one (an outcome of kSomeFailed).
  KeptBook keptBook;
  // Stored chapters marked to be fetched again once: stored by an earlier
  // Pagewick that joined a chapter's pages with nothing between, without
  // their pages (those with pages are cut again).
  size_t refetchedForPageBreaks = 0;
  std::vector<UpdateRemark> remarks;  // what the reader should know, in the order found
  ListFailure listFailure;             // for kListFailed but an interruption
  // Chapters that an earlier Pagewick stored in a form the rules could read
  // otherwise than the window: marked when the store was opened, fetched
  // again by this update and any later one until stored.
  size_t reread = 0;
  // Chapters fetched again on request whose text changed, in list order.
  std::vector<ChangedChapter> changed;
  // Stored chapters found at new addresses of the list (the same title at
  // the same place, or between the same neighbours): followed there in the
  // store, not fetched.
  size_t movedChapters = 0;
  // Stored chapters that left the list since the last update (the site
  // removed them): kept in the store, named once. `place` is where the
  // list before had them.
  std::vector<PlaceholderChapter> removed;
  // The novel's status as the list page gives it; `status` stays kNoMarkers
  // when the list could not be read.
  SerialStatus status = SerialStatus::kNoMarkers;
  std::string statusText;  // as cut, "" for none
  // The list page answered with a permanent redirect to another host: the
  // address it led to (UTF-8), where the novel now lives; "" otherwise.
  std::string movedTo;
  std::string output;       // the book written (or left as it was), "" when none
  bool bookUnchanged = false;  // BookRequest::onlyWhenChanged left it as it was
  // Chapters of the book written while the download ran (UpdateRequest::
  // followBook), the rest after it; 0 when the book was written whole at
  // the end.
  size_t followed = 0;
  // The list page had no answer at all (no connection, a time-out, TLS
  // refused): the site is out of reach, not only this novel.
  bool siteUnreachable = false;
};

struct ChapterEvent {
  size_t place = 0;
  std::string address;
  std::string title;
  bool placeholder = false;  // the site gave a placeholder, not the chapter
  bool titleMissing = false;  // stored with an empty title: no title marker on its page
  // ChapterFailed: the page that lacks a body marker; kNone for a page
  // that could not be had (`why` says why, `pageAddress` which further page
  // it was, "" for the chapter's own).
  BodyMisfit misfit = BodyMisfit::kNone;
  size_t misfitPage = 0;
  PageFailure why;
  std::string pageAddress;
};

struct UpdateProgress {
  size_t chaptersDone = 0;    // stored or failed by this update
  size_t chaptersToFetch = 0;
  size_t pagesFetched = 0;    // list pages and chapter pages alike
  size_t listPages = 0;       // of those, the list's
};

// What an update tells, on the updating thread. Chapters come in list
// order.
class UpdateListener {
 public:
  virtual ~UpdateListener() = default;
  // The list was read: `listed` chapters, of which `toFetch` are fetched.
  virtual void ListRead(const std::string& /*listAddress*/, size_t /*listed*/,
                        size_t /*toFetch*/) {}
  virtual void ChapterStored(const ChapterEvent& /*chapter*/) {}
  virtual void ChapterFailed(const ChapterEvent& /*chapter*/) {}
  // A try of `url` (a page of the chapter) failed as `why` says; the next
  // starts after `wait`.
  virtual void Retry(const ChapterEvent& /*chapter*/, const std::string& /*url*/, int /*attempt*/,
                     std::chrono::milliseconds /*wait*/, const PageFailure& /*why*/) {}
  virtual void Progress(const UpdateProgress& /*progress*/) {}
  // Something the reader should know about the book.
  virtual void Note(const UpdateRemark& /*remark*/) {}
  // The update is over; `result` is also what the call returns.
  virtual void Done(const UpdateResult& /*result*/) {}
};

// Whether the site's pages no longer fit the rules: the list's markers,
// or a chapter's body markers, were not found.
bool RulesMisfit(const UpdateResult& result);

// The script conversions a book may ask for (OpenCC's own configurations:
// "s2t", "t2s", ...).
const std::vector<std::string>& ScriptConversions();

// "1-3, 7, 9-12" for places in ascending order.
std::string PlaceRanges(const std::vector<size_t>& places);

// Brings the novel of `rules` (its list address, its chapters) up to date
// in its store and writes `book`. Fetches through `session`, whose pace
// every request keeps: what the store lacks, then the chapters it holds as
// placeholders. The book holds the chapters of the list (within the
// request's places) in list order from the first on, up to the first one
// the store lacks (an interrupted or failed chapter): never a chapter after
// a missing one. A book is never replaced by one that ends before a
// missing chapter with fewer chapters than it held when last written,
// unless the request asks for places or fresh text: the old book stays
// (result.keptBook says why). The rules of [净化]
// shape the book, not the store: they
// apply when it is written, so changing them needs no fetch. Never throws:
// every failure is in the result.
UpdateResult UpdateSerial(const SerialRules& rules, const UpdateRequest& request,
                          const BookRequest& book, FetchSession& session,
                          UpdateListener& listener, const std::atomic<bool>& cancel);

// The same through a session of its own made from `settings`.
UpdateResult UpdateSerial(const SerialRules& rules, const UpdateRequest& request,
                          const BookRequest& book, const FetchSettings& settings,
                          UpdateListener& listener, const std::atomic<bool>& cancel);

class ChapterStore;

// Gives `store`, the chapter store of a followed serial, the list address
// `listAddress`, and every address it keeps the one `rewrite` makes of it:
// each chapter's (as ChapterStore::Relocate), and those of the list its
// last update saw and of the reposts 去重 decided, so that the next update
// follows stored chapters that also changed their paths to their new
// addresses and judges no repost again. Raises Failure as the store does.
void RelocateSerialStore(ChapterStore& store, std::string_view listAddress,
                         const std::function<std::string(std::string_view)>& rewrite);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_SERIAL_UPDATE_H_
