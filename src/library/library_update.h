// Bringing a library up to date: every novel (or those named) through
// UpdateSerial, the sites side by side, each site at its own pace.
//
// The novels of a site are updated one after another through one
// FetchSession made from the site's 节奏, so every request to the site (list
// pages, chapter pages, retries) keeps its pace over all of its novels
// together: at most 同时请求 at once, at least 请求间隔 between two starts.
// Each site runs on a thread of its own (at most 16 at once); a site that
// fails (its rules cannot be read, it does not answer) fails only its
// novels. No front end type crosses into the call.
#ifndef PAGEWICK_LIBRARY_LIBRARY_UPDATE_H_
#define PAGEWICK_LIBRARY_LIBRARY_UPDATE_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "download/download_policy.h"
#include "download/serial_update.h"
#include "library/library.h"
#include "library/novel_shortfall.h"
#include "library/site_file.h"
#include "settings/pacing_rules.h"

namespace pagewick {

// A novel as the events of an update name it. Texts UTF-8.
struct NovelKey {
  std::string name;
  std::string site;
};

// How a novel's part of an update ended.
enum class NovelOutcome {
  kUpdated,      // its book holds every listed chapter
  kSomeFailed,   // chapters failed or are missing; its book is a beginning of the novel
  kFailed,       // not updated: its site, list, rules, store or book failed
  kInterrupted,  // cancelled while it ran; its book is a beginning of the novel
  kNotRun,       // cancelled before its turn; nothing was done
};

struct NovelUpdate {
  // The novel as the library now holds it: for one that ran, with what
  // this update found (Novel::updated and the counts).
  Novel novel;
  NovelOutcome outcome = NovelOutcome::kNotRun;
  // Why it fell short, kNone for kUpdated and kNotRun. For a failed site,
  // the site's reason.
  NovelShortfall why;
  // UpdateSerial's result when it ran; empty otherwise.
  UpdateResult result;
  // The update ran but the library could not record what it found: the
  // novel counts as failed, whatever its book holds. `why` is kNotRecorded
  // unless the novel fell short otherwise too; `unrecordedDetail` is the
  // library's own text (English).
  bool unrecorded = false;
  std::string unrecordedDetail;
};

// A finished novel (Novel::finished) whose last this many updates in a row
// found nothing new is left out of an update of every novel: its site is
// not asked for a list that no longer grows.
inline constexpr size_t kQuietUpdatesBeforeSkip = 7;

// What an update fetches again beyond what its novels lack, for every
// novel of it (UpdateRequest's fields of the same names).
struct LibraryRequest {
  size_t refetchFirst = 0;  // 0: none
  size_t refetchLast = 0;   // 0: to the end
  size_t recheckLast = 0;
  // An update of every novel takes the finished, quiet ones too.
  bool finishedToo = false;
};

// A site of an update, before any request.
struct SitePlan {
  std::string site;
  Pacing pacing;
  std::vector<std::string> novels;  // names, in the order they are updated
};

struct SiteUpdate {
  std::string site;
  size_t novels = 0;      // of this update
  size_t failedNovels = 0;  // of those, kFailed
  // The site's rules could not be read or its fetching set up, or no novel
  // of it could be updated at all (a site that does not answer).
  bool failed = false;
  NovelShortfall why;  // why, when failed
  // The site file's fault that failed the site, and that file's path.
  SiteFileProblem fileFault;
  std::string file;
  // The site's pages no longer fit its rules (RulesMisfit) for these of
  // its novels, in the order they ran.
  std::vector<std::string> misfitNovels;
};

// How the update of a library ended.
enum class LibraryOutcome {
  kComplete,     // every novel was updated (none of its chapters failed)
  kSomeFailed,   // some novel fell short: a site, a list, chapters
  kInterrupted,  // cancelled; every novel that ran has its book written
  kBusy,         // another update of the library runs; nothing was done
  kRefused,      // an unknown name, or a library that cannot be used; nothing was done
};

struct LibraryUpdateResult {
  LibraryOutcome outcome = LibraryOutcome::kComplete;
  // kRefused: the names the library does not hold; empty when the library
  // itself could not be used: then `detail` is the library's own text
  // (English, UTF-8) of why.
  std::vector<std::string> unknownNames;
  std::string detail;
  std::vector<NovelUpdate> novels;  // in the order the novels were added
  std::vector<SiteUpdate> sites;    // in the order of their names
  // The finished novels an update of every novel left out (no request
  // went to their sites for them), in the library's order; they are in
  // none of the lists above.
  std::vector<std::string> skippedFinished;
};

// What a front end says when an update is over, as values: the novels with
// new chapters, the sites that failed, the novels that fell short on their
// own, the notes, and what an interruption left undone. Texts UTF-8.
struct UpdateSummary {
  LibraryOutcome outcome = LibraryOutcome::kComplete;
  std::vector<std::string> unknownNames;  // kRefused: as the result's
  std::string detail;                     // kRefused: as the result's
  size_t novels = 0;   // novels of the update
  struct Fresh {
    std::string novel;
    size_t chapters = 0;
  };
  // The novels that ran and stored new chapters, in the library's order.
  std::vector<Fresh> withNew;
  struct FailedSite {
    std::string site;
    std::vector<std::string> novels;  // of the update, in the library's order
    NovelShortfall why;
    SiteFileProblem fileFault;  // when its site file failed it
    std::string file;
  };
  std::vector<FailedSite> failedSites;  // in the order of their names
  // The sites whose pages no longer fit their rules: a list or chapter
  // page lacked a marker. In the order of their names.
  struct ChangedSite {
    std::string site;
    std::vector<std::string> novels;  // whose pages did not fit
  };
  std::vector<ChangedSite> changedSites;
  // In the library's order, each novel's notes, then why it fell short
  // when it did so on its own (not with its failed site): kFailed and
  // kSomeFailed with `why`, `kept` and `unrecorded`.
  // kTitlesMissing: `count` chapters stored with an empty title, as their
  // pages lacked a title marker.
  // kBookKept: the book was left as it was rather than made shorter
  // (`kept` says why).
  // kReread: UpdateResult::reread, the count in `count`.
  // kPageBreaks: `count` chapters fetched again, as an earlier Pagewick
  // joined their pages with nothing between.
  // kPlaceholder: the chapter at list place `count`, titled `text`, is a
  // site's placeholder, written as it is and fetched again next time.
  // kChanged: a chapter fetched again whose text the site changed
  // (`changed`);
  // kSiteMoved: the novel's list page moved for good to `text`, an
  // address on another site (`site`); kChaptersMoved: `count` stored
  // chapters followed to new addresses of the list; kRemoved: the stored
  // chapter titled `text`, at place `count` of the list before, left the
  // list (the store keeps it).
  enum class RemarkKind {
    kNote, kFailed, kSomeFailed, kTitlesMissing, kBookKept, kPageBreaks, kPlaceholder, kReread,
    kChanged, kSiteMoved, kChaptersMoved, kRemoved
  };
  struct Remark {
    std::string novel;
    RemarkKind kind = RemarkKind::kNote;
    std::string text;
    size_t count = 0;
    KeptBook kept;
    UpdateRemark note;   // kNote
    NovelShortfall why;  // kFailed, kSomeFailed
    ChangedChapter changed;
    std::string site;  // for kSiteMoved: the novel's site, where it lived
    bool unrecorded = false;  // kFailed: the library could not record the update
  };
  std::vector<Remark> remarks;
  // When interrupted: the novels cut short (their books a beginning of
  // the novel) and those not started.
  std::vector<std::string> cut, notRun;
  // As the result's: finished novels left out, kQuietUpdatesBeforeSkip
  // updates in a row having found nothing new in them.
  std::vector<std::string> skippedFinished;
};

// The summary of `result`. Never fails.
UpdateSummary SummarizeUpdate(const LibraryUpdateResult& result);

// What an update tells. Calls come from the sites' threads, never two at
// once (the update serialises them), and each returns before the update
// goes on: a front end with a thread of its own (a window) hands them over
// to it. A novel's events come in the order UpdateSerial gives them,
// between its NovelStarted and NovelDone; those of different sites
// interleave.
class LibraryListener {
 public:
  virtual ~LibraryListener() = default;
  // Before any request: the sites and their novels.
  virtual void Planned(const std::vector<SitePlan>& /*sites*/) {}
  virtual void NovelStarted(const NovelKey& /*novel*/) {}
  // UpdateSerial's events, each with its novel.
  virtual void ListRead(const NovelKey& /*novel*/, const std::string& /*listAddress*/,
                        size_t /*listed*/, size_t /*toFetch*/) {}
  virtual void ChapterStored(const NovelKey& /*novel*/, const ChapterEvent& /*chapter*/) {}
  virtual void ChapterFailed(const NovelKey& /*novel*/, const ChapterEvent& /*chapter*/) {}
  virtual void Retry(const NovelKey& /*novel*/, const ChapterEvent& /*chapter*/,
                     const std::string& /*url*/, int /*attempt*/,
                     std::chrono::milliseconds /*wait*/, const PageFailure& /*why*/) {}
  virtual void Progress(const NovelKey& /*novel*/, const UpdateProgress& /*progress*/) {}
  virtual void Note(const NovelKey& /*novel*/, const UpdateRemark& /*remark*/) {}
  // A novel is done: ran, failed with its site, or was not run. Recorded
  // in the library before this comes.
  virtual void NovelDone(const NovelUpdate& /*novel*/) {}
  // Every novel of a site is done.
  virtual void SiteDone(const SiteUpdate& /*site*/) {}
  // The update is over; `result` is also what the call returns.
  virtual void Done(const LibraryUpdateResult& /*result*/) {}
};

// Updates the novels of `library` named in `names` (every novel when
// empty, but a finished one whose last kQuietUpdatesBeforeSkip updates
// found nothing new, unless request.finishedToo; a name given twice counts
// once) and writes their books. Each
// novel is updated with UpdateSerial: the new chapters, earlier failures
// and placeholders, with its own store and book (format, layout,
// conversion, path); `fetch` gives the transport and the retries, the
// site's 节奏 the pace (its parallel and delay replace fetch.policy's).
// Each novel's outcome, time and counts are recorded in the library as it
// finishes, with its status when the list page gave one (a page without
// the status markers' start leaves the one recorded before; rules without
// status markers make it not finished) and its quiet updates (one more
// when its list was read and nothing new stored, 0 when something was). Stops soon after `cancel` becomes true: the novels running
// then keep every stored chapter and have their books written as a
// beginning of the novel; the others are not started.
//
// Holds the library's update lock from start to end: while another update
// holds it, returns kBusy at once. Returns kRefused, before any request,
// for a name the library does not hold. `library` must not be used
// elsewhere during the call. Never throws: every failure is in the result.
LibraryUpdateResult UpdateLibrary(Library& library, const std::vector<std::string>& names,
                                  const FetchSettings& fetch, LibraryListener& listener,
                                  const std::atomic<bool>& cancel,
                                  const LibraryRequest& request = LibraryRequest());

// The same for the library at `place`, opened for the call: a library that
// cannot be opened gives kRefused with its text as `detail`, told to
// `listener` as Done, before any request.
LibraryUpdateResult UpdateLibraryAt(const LibraryPlace& place,
                                    const std::vector<std::string>& names,
                                    const FetchSettings& fetch, LibraryListener& listener,
                                    const std::atomic<bool>& cancel,
                                    const LibraryRequest& request = LibraryRequest());

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_LIBRARY_UPDATE_H_
