/*
 * Brings the followed novels of a library up to date and boils the result down for display. A run
 * takes the library's update lock, picks the novels, groups them by site and reads each site's
 * rules, then works through the sites on up to 16 threads, one site to a thread and its novels one
 * after another. Each novel's result is written into the library as soon as it is known, and the
 * listener hears of it under the same mutex. After the threads are joined, the results per site
 * and the overall outcome are drawn from the novels' outcomes. The summary is a separate step that
 * reads only a finished result.
 */
#include "library/library_update.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "download/fetch_session.h"
#include "library/site_file.h"
#include "library/update_lock.h"
#include "store/chapter_store.h"

namespace pagewick {

namespace {

// Sites beyond this wait for a thread: each holds a transport of its own.
constexpr size_t kMaxSiteThreads = 16;


// One site's share of the update, made before any thread starts.
struct SiteWork {
  // Handed to the listener before any request: the site, its pace and the names of its novels.
  SitePlan plan;
  // Set while planning, or later by RunSite when no session can be made or the site turns out
  // unreachable. Once it is set, the site's remaining novels fail with this reason and send no
  // request.
  NovelShortfall why;                // why the site cannot be updated at all; kNone when it can
  bool down() const { return why.kind != NovelShortfall::Kind::kNone; }
  // Kept beside `why` because SiteResult passes the fault itself on, along with the file's path.
  SiteFileProblem fileFault;         // what is wrong with its site file, when something is
  // Runs parallel to `rules`: rules[k] belongs to the novel at novels[k], so both must grow
  // together.
  std::vector<size_t> novels;        // indexes into the result's novels
  std::vector<SerialRules> rules;    // of each of those novels
};

// Hears one novel's UpdateSerial on a site thread and hands its events on,
// one at a time over every thread.
class NovelEvents : public UpdateListener {
 public:
  // The mutex and the listener are held by reference and must outlive this object; the key is its
  // own copy.
  NovelEvents(std::mutex& mutex, LibraryListener& listener, NovelKey key)
      : mutex_(mutex), listener_(listener), key_(std::move(key)) {}

  // Asked once UpdateSerial has returned: it decides whether Record may replace the novel's counts
  // or must keep the older ones.
  bool listRead() const { return listRead_; }

  void ListRead(const std::string& listAddress, size_t listed, size_t toFetch) override {
    // The flag belongs to this one novel and no other site's thread sees it, so it is set before
    // the shared mutex is taken.
    listRead_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.ListRead(key_, listAddress, listed, toFetch);
  }
  void ChapterStored(const ChapterEvent& chapter) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.ChapterStored(key_, chapter);
  }
  void ChapterFailed(const ChapterEvent& chapter) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.ChapterFailed(key_, chapter);
  }
  void Retry(const ChapterEvent& chapter, const std::string& url, int attempt,
             std::chrono::milliseconds wait, const PageFailure& why) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.Retry(key_, chapter, url, attempt, wait, why);
  }
  void Progress(const UpdateProgress& progress) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.Progress(key_, progress);
  }
  void Note(const UpdateRemark& remark) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.Note(key_, remark);
  }

 private:
  std::mutex& mutex_;
  LibraryListener& listener_;
  NovelKey key_;
  bool listRead_ = false;
};

// The reason an update fell short, the most specific first: failed chapters, then missing ones,
// then the outcome. An interrupted update in which chapters 7 and 3 failed therefore gives
// kChaptersFailed with places 3, 7 rather than kInterrupted.
NovelShortfall ShortfallValueOf(const UpdateResult& result) {
  using Kind = NovelShortfall::Kind;
  NovelShortfall why;
  why.detail = result.detail;
  if (!result.failed.empty()) {
    why.kind = Kind::kChaptersFailed;
    for (const ChapterProblem& problem : result.failed) why.places.push_back(problem.place);
    std::sort(why.places.begin(), why.places.end());
    return why;
  }
  if (!result.missing.empty()) {
    why.kind = Kind::kChaptersMissing;
    why.places = result.missing;
    return why;
  }
  switch (result.outcome) {
    case UpdateOutcome::kComplete:
    // Reached only with no failed and no missing chapter, so there is nothing to name and the kind
    // stays as it was initialised.
    case UpdateOutcome::kSomeFailed: break;
    case UpdateOutcome::kInterrupted: why.kind = Kind::kInterrupted; break;
    case UpdateOutcome::kListFailed:
      // A list without any chapter link counts as a plain list failure; the other misfits mean
      // that the rules and the page disagree. `listMisfit` is copied in both cases, so the finer
      // cause is not lost.
      why.kind = result.listMisfit != ListMisfit::kNone &&
                         result.listMisfit != ListMisfit::kNoChapterLink
                     ? Kind::kListMisfit
                     : Kind::kList;
      why.list = result.listFailure;
      if (why.kind == Kind::kListMisfit) why.list.address = result.listAddress;
      why.listMisfit = result.listMisfit;
      why.misfitPage = result.listMisfitPage;
      break;
    case UpdateOutcome::kRefused: why.kind = Kind::kRefused; break;
    case UpdateOutcome::kStoreBusy: why.kind = Kind::kStoreBusy; break;
    case UpdateOutcome::kWriteFailed: why.kind = Kind::kWriteFailed; break;
  }
  return why;
}

// Four different outcomes become kFailed here; what sets them apart survives only in the shortfall
// that ShortfallValueOf makes.
NovelOutcome OutcomeOf(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::kComplete: return NovelOutcome::kUpdated;
    case UpdateOutcome::kSomeFailed: return NovelOutcome::kSomeFailed;
    case UpdateOutcome::kInterrupted: return NovelOutcome::kInterrupted;
    case UpdateOutcome::kListFailed:
    case UpdateOutcome::kRefused:
    case UpdateOutcome::kStoreBusy:
    case UpdateOutcome::kWriteFailed: break;
  }
  return NovelOutcome::kFailed;
}

// One run of an update. An object serves for a single Run, as Finish moves the result out.
// `result_.novels` and `sites_` get their final size before the first thread starts; after that
// each thread writes only the elements of its own site, which is why those writes need no lock.
class LibraryUpdate {
 public:
  LibraryUpdate(Library& library, const FetchSettings& fetch, LibraryListener& listener,
                const std::atomic<bool>& cancel, const LibraryRequest& request)
      : library_(library), fetch_(fetch), listener_(listener), cancel_(cancel),
        request_(request) {}

  // The lock is a local, so it is held until Run returns, the listener's Done included. Every
  // return goes through Finish, so Done is called once whether the update ran, was refused or
  // found the library busy.
  LibraryUpdateResult Run(const std::vector<std::string>& names) {
    std::unique_ptr<UpdateLock> lock;
    try {
      lock = std::make_unique<UpdateLock>(library_.place().lockFile);
      if (!lock->held()) return Refuse(LibraryOutcome::kBusy, "");
      // On false, Choose has already set the outcome and the unknown names.
      if (!Choose(names)) return Finish();
    } catch (const Failure& failure) {
      return Refuse(LibraryOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
    Plan();
    std::vector<SitePlan> plans;
    for (const SiteWork& work : sites_) plans.push_back(work.plan);
    // No thread runs yet, so this call needs no mutex.
    listener_.Planned(plans);
    RunSites();
    // Built anew after the join, so the sites stand in the order of their names and not in the
    // order they finished.
    for (const SiteWork& work : sites_) result_.sites.push_back(SiteResult(work));
    Conclude();
    return Finish();
  }

 private:
  LibraryUpdateResult Refuse(LibraryOutcome outcome, std::string detail) {
    result_.outcome = outcome;
    result_.detail = std::move(detail);
    return Finish();
  }

  // Done sees the whole result before it is moved to the caller; `result_` must not be used
  // afterwards.
  LibraryUpdateResult Finish() {
    listener_.Done(result_);
    return std::move(result_);
  }

  // The novels to update, in the library's order. Raises Failure.
  bool Choose(const std::vector<std::string>& names) {
    const std::vector<Novel> all = library_.Novels();
    // An empty set stands for the whole library. A name given twice still updates its novel once.
    std::set<std::string> wanted(names.begin(), names.end());
    std::vector<std::string> unknown;
    for (const std::string& name : names) {
      const bool known = std::any_of(all.begin(), all.end(),
                                     [&](const Novel& novel) { return novel.name == name; });
      // Each unknown name is reported once, in the order given: A, B, A with neither followed
      // gives A, B.
      if (!known && std::find(unknown.begin(), unknown.end(), name) == unknown.end()) {
        unknown.push_back(name);
      }
    }
    // A single unknown name refuses the whole run, so no novel is updated on the strength of a
    // partly wrong request.
    if (!unknown.empty()) {
      result_.outcome = LibraryOutcome::kRefused;
      result_.unknownNames = unknown;
      return false;
    }
    for (const Novel& novel : all) {
      if (!wanted.empty() && wanted.count(novel.name) == 0) continue;
      // Skipping applies only when no names were given: a finished novel asked for by name is
      // updated however quiet it has been. A skipped novel gets no entry in the result's novels,
      // only its name in `skippedFinished`.
      if (wanted.empty() && !request_.finishedToo && novel.finished &&
          novel.quietUpdates >= kQuietUpdatesBeforeSkip) {
        result_.skippedFinished.push_back(novel.name);
        continue;
      }
      NovelUpdate update;
      update.novel = novel;
      result_.novels.push_back(std::move(update));
    }
    return true;
  }

  // Groups the novels by site and reads each site's rules and pace, so a
  // site whose rules cannot be read fails before any request.
  void Plan() {
    // Positions in `sites_`, good only until the sort at the end of this method.
    std::map<std::string, size_t> siteIndex;
    for (size_t i = 0; i < result_.novels.size(); ++i) {
      const Novel& novel = result_.novels[i].novel;
      auto found = siteIndex.find(novel.site);
      if (found == siteIndex.end()) {
        // The size before the push_back below is the index the new entry will get.
        found = siteIndex.emplace(novel.site, sites_.size()).first;
        SiteWork work;
        work.plan.site = novel.site;
        work.plan.pacing = library_.PacingOf(novel.site);
        CheckSiteFile(work);
        sites_.push_back(std::move(work));
      }
      // Taken only after the push_back, which may move the elements.
      SiteWork& work = sites_[found->second];
      work.plan.novels.push_back(novel.name);
      work.novels.push_back(i);
      try {
        work.rules.push_back(library_.RulesOf(novel));
        // The novel can switch this on for itself but not off: a site file that keeps removed
        // chapters stays in force.
        if (novel.keepRemoved) work.rules.back().book.keepRemoved = true;
      } catch (const Failure& failure) {
        // Empty rules hold the place, so that `rules` stays in step with `novels`. They are not
        // used, because the site is down from here on.
        work.rules.emplace_back();
        // The first reason stands: a fault CheckSiteFile found, with its line, is not replaced by
        // a later and vaguer one. One novel whose rules cannot be read takes its whole site down.
        if (work.why.kind == NovelShortfall::Kind::kNone) {
          work.why.kind = NovelShortfall::Kind::kSiteRules;
          work.why.detail = LosslessGbkToUtf8(failure.message());
        }
      }
    }
    // The novels are referred to by index into the result, so moving the sites leaves those
    // references right.
    std::sort(sites_.begin(), sites_.end(),
              [](const SiteWork& a, const SiteWork& b) { return a.plan.site < b.plan.site; });
  }

  // A site file that a reader would take for other rules than it holds
  // (defaults for a file that is no text, damaged values) fails its site
  // before any request, naming the file and the line.
  void CheckSiteFile(SiteWork& work) const {
    const std::string file = library_.SiteFile(work.plan.site);
    std::string content;
    // A file that is missing or cannot be read is no fault here: RulesOf throws for it in Plan,
    // which then records the reason.
    if (!SystemFileSystem().ReadFile(file, &content).ok()) return;
    work.fileFault = FindSiteFileFault(content);
    if (work.fileFault.fault == SiteFileFault::kNone) return;
    work.why.kind = NovelShortfall::Kind::kSiteFile;
    work.why.file = file;
    work.why.line = work.fileFault.line;
  }

  // Each worker draws the next index from a shared counter, so a site is run by exactly one
  // thread. The calling thread works too: 3 sites start 2 threads, 20 sites start 15 and the last
  // 4 wait for a free one. With no site, no thread starts and the worker returns at once.
  void RunSites() {
    std::atomic<size_t> next{0};
    const auto worker = [&] {
      for (size_t i; (i = next.fetch_add(1)) < sites_.size();) RunSite(sites_[i]);
    };
    std::vector<std::thread> threads;
    const size_t count = std::min(sites_.size(), kMaxSiteThreads);
    for (size_t i = 1; i < count; ++i) threads.emplace_back(worker);
    worker();
    // The workers use `next` and the members by reference, so they must all end before this
    // returns.
    for (std::thread& thread : threads) thread.join();
  }

  // Runs one site's novels in turn over one shared session. Whichever branch a novel takes,
  // NovelDone is called for it once; NovelStarted is called only for one that is really tried.
  void RunSite(SiteWork& work) {
    std::unique_ptr<FetchSession> session;
    // A site that is down gets no session. The loop below uses the session only while the site is
    // up, so the pointer is never null there.
    if (!work.down()) {
      // A copy, since the pace differs by site and `fetch_` is read by all the threads.
      FetchSettings settings = fetch_;
      KeepPacing(work.plan.pacing, &settings.policy);
      try {
        session = std::make_unique<FetchSession>(settings);
      } catch (const Failure& failure) {
        work.why.kind = NovelShortfall::Kind::kFetchSetup;
        work.why.detail = LosslessGbkToUtf8(failure.message());
      }
    }
    for (size_t k = 0; k < work.novels.size(); ++k) {
      NovelUpdate& update = result_.novels[work.novels[k]];
      // Asked before each novel. One passed over this way is not recorded, so the library keeps
      // all that the update before found.
      if (cancel_.load()) {
        Tell([&] { listener_.NovelDone(update); });
      } else if (work.down()) {
        update.outcome = NovelOutcome::kFailed;
        update.why = work.why;
        // The library gets the reason, but the time of the last look and the counts stay.
        Record(update, false, false);
      } else {
        RunNovel(work.rules[k], *session, update);
        // A site that does not answer at all fails its other novels at
        // once, rather than each after its own retries and time-outs.
        if (update.result.siteUnreachable) work.why = update.why;
      }
    }
    // The novels read here are this site's own and finished; the mutex is for the listener, which
    // other sites may be calling.
    std::lock_guard<std::mutex> lock(mutex_);
    listener_.SiteDone(SiteResult(work));
  }

  // Updates one novel's store and book, then records it. UpdateSerial runs without the mutex held:
  // NovelEvents takes it for each event, and std::mutex cannot be taken twice by one thread. It
  // also lets the other sites go on meanwhile.
  void RunNovel(const SerialRules& rules, FetchSession& session, NovelUpdate& update) {
    const Novel& novel = update.novel;
    const NovelKey key{novel.name, novel.site};
    Tell([&] { listener_.NovelStarted(key); });
    UpdateRequest request;
    request.storePath = novel.store;
    request.refetchFirst = request_.refetchFirst;
    request.refetchLast = request_.refetchLast;
    request.recheckLast = request_.recheckLast;
    BookRequest book;
    book.format = novel.format;
    book.layout = novel.layout;
    book.convert = novel.convert;
    book.path = novel.output;
    book.onlyWhenChanged = true;
    NovelEvents events(mutex_, listener_, key);
    update.result = UpdateSerial(rules, request, book, session, events, cancel_);
    update.outcome = OutcomeOf(update.result.outcome);
    // A complete update leaves `why` empty, which Record stores as no shortfall.
    if (update.outcome != NovelOutcome::kUpdated) update.why = ShortfallValueOf(update.result);
    // A list page that names no chapter is a site that changed its pages
    // under its rules far more often than a novel without chapters.
    if (update.outcome == NovelOutcome::kUpdated && update.result.listed == 0) {
      // Counted as a failure from here on, so it can also make its whole site count as failed in
      // SiteResult.
      update.outcome = NovelOutcome::kFailed;
      update.why.kind = NovelShortfall::Kind::kNoChapter;
      update.why.list.address = update.result.listAddress;
    }
    Record(update, true, events.listRead());
  }

  // Writes what the update found into the library and tells the listener.
  // A novel whose list was not read keeps the counts of the update before;
  // one that was never looked at (its site failed) keeps its time too.
  void Record(NovelUpdate& update, bool looked, bool listRead) {
    Novel& novel = update.novel;
    const UpdateResult& result = update.result;
    // Set even when the update failed, as long as the novel was tried.
    if (looked) novel.updated = std::time(nullptr);
    if (listRead) {
      novel.listed = result.listed;
      // A store that failed half-way left no count of what is missing.
      if (result.outcome != UpdateOutcome::kRefused) {
        // The sizes are unsigned, so the smaller one is subtracted: 100 listed and 3 missing give
        // 97, and more missing than listed gives 0 instead of wrapping round.
        novel.chapters = result.listed - std::min(result.listed, result.missing.size());
      }
      // A site's placeholder is not yet the chapter a reader waits for.
      const size_t fresh = std::min(result.newChapters, result.fetched);
      // With 5 new chapters, 4 fetched and 1 new placeholder, `fresh` is 4 and 3 are counted as
      // new. The inner min keeps the subtraction from going below zero.
      novel.newAtLastUpdate = fresh - std::min(fresh, result.newPlaceholders);
      novel.failed = result.failed.size();
      novel.placeholders = result.placeholders.size();
      // Counts only updates that read the list, so a site that is down for a week does not bring a
      // finished novel nearer to being skipped. Any new chapter starts the count again at 0.
      novel.quietUpdates = novel.newAtLastUpdate > 0 ? 0 : novel.quietUpdates + 1;
      // A page without markers clears `finished`, as an ongoing one does; only a status that was
      // not found leaves the earlier answer standing.
      switch (result.status) {
        case SerialStatus::kNoMarkers:
        case SerialStatus::kOngoing: novel.finished = false; break;
        case SerialStatus::kFinished: novel.finished = true; break;
        case SerialStatus::kNotFound: break;  // nothing to go by
      }
    } else {
      // Without this the number from an earlier update would stay and SummarizeUpdate would report
      // those chapters as new again.
      novel.newAtLastUpdate = 0;
    }
    // Taken before the write, so it holds the update's own reason; a failure of the write itself
    // shows up only in `update`.
    novel.shortfall = update.why;
    // Covers the write as well as the call, since a Library object may be used by one thread at a
    // time. The listener hears of the novel only after the write was tried.
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      library_.Record(novel);
    } catch (const Failure& failure) {
      // What the library says of the novel is now older than its book: an
      // update that leaves it so has not done its work.
      update.unrecorded = true;
      update.unrecordedDetail = LosslessGbkToUtf8(failure.message());
      if (update.outcome != NovelOutcome::kNotRun) update.outcome = NovelOutcome::kFailed;
      // A reason the update already had is kept; the failed write can still be told from
      // `unrecorded` and its detail.
      if (update.why.kind == NovelShortfall::Kind::kNone) {
        update.why.kind = NovelShortfall::Kind::kNotRecorded;
        update.why.detail = update.unrecordedDetail;
      }
    }
    listener_.NovelDone(update);
  }

  // Sums up one site from its novels' outcomes. Called by the site's own thread when it is done,
  // and again by Run after the join.
  SiteUpdate SiteResult(const SiteWork& work) const {
    SiteUpdate site;
    site.site = work.plan.site;
    site.novels = work.novels.size();
    if (work.fileFault.fault != SiteFileFault::kNone) {
      site.fileFault = work.fileFault;
      site.file = library_.SiteFile(work.plan.site);
    }
    size_t ran = 0;
    const NovelUpdate* firstFailed = nullptr;
    for (size_t index : work.novels) {
      const NovelUpdate& update = result_.novels[index];
      // Novels that were cancelled count neither for nor against the site.
      if (update.outcome == NovelOutcome::kNotRun) continue;
      ++ran;
      // Gathered from every novel that ran, so a site that did not fail as a whole can have
      // misfits too.
      if (RulesMisfit(update.result)) site.misfitNovels.push_back(update.novel.name);
      if (update.outcome == NovelOutcome::kFailed) {
        ++site.failedNovels;
        if (firstFailed == nullptr) firstFailed = &update;
      }
    }
    // Failed when the site is down, or when every novel that ran failed: with 3 novels, 1 not run
    // and 2 failed, `ran` is 2 and the site failed. A novel that only lacks some chapters is not a
    // failed one and keeps its site from counting as failed this way.
    site.failed = work.down() || (ran > 0 && site.failedNovels == ran);
    // The site's own reason comes first; otherwise the first failed novel, in the library's order,
    // speaks for it.
    if (site.failed) site.why = work.down() || firstFailed == nullptr ? work.why : firstFailed->why;
    return site;
  }

  // An interruption outranks a shortfall. A cancel that arrives after the last novel was done
  // still makes the outcome kInterrupted.
  void Conclude() {
    bool shortfall = false;
    bool interrupted = cancel_.load();
    for (const NovelUpdate& update : result_.novels) {
      shortfall = shortfall || update.outcome == NovelOutcome::kFailed ||
                  update.outcome == NovelOutcome::kSomeFailed;
      interrupted = interrupted || update.outcome == NovelOutcome::kInterrupted;
    }
    result_.outcome = interrupted ? LibraryOutcome::kInterrupted
                      : shortfall ? LibraryOutcome::kSomeFailed
                                  : LibraryOutcome::kComplete;
  }

  // Calls the listener under the mutex. Must not be used where the mutex is already held, or the
  // thread would wait for itself.
  template <typename Call>
  void Tell(Call call) {
    std::lock_guard<std::mutex> lock(mutex_);
    call();
  }

  Library& library_;
  const FetchSettings& fetch_;
  LibraryListener& listener_;
  // Set by the caller while the update runs, hence atomic; it is read between novels and passed on
  // to UpdateSerial.
  const std::atomic<bool>& cancel_;
  const LibraryRequest& request_;
  LibraryUpdateResult result_;
  std::vector<SiteWork> sites_;
  std::mutex mutex_;  // the listener's calls and the library's records
};

}  // namespace

// A fresh LibraryUpdate for each call, so nothing carries over from one update to the next. The
// arguments are kept by reference, and only until this returns.
LibraryUpdateResult UpdateLibrary(Library& library, const std::vector<std::string>& names,
                                  const FetchSettings& fetch, LibraryListener& listener,
                                  const std::atomic<bool>& cancel,
                                  const LibraryRequest& request) {
  return LibraryUpdate(library, fetch, listener, cancel, request).Run(names);
}

namespace {

// A remark of `novel` of `kind`, its data filled by `fill`.
template <typename Fill>
UpdateSummary::Remark Remark(const std::string& novel, UpdateSummary::RemarkKind kind, Fill fill) {
  UpdateSummary::Remark remark;
  remark.novel = novel;
  remark.kind = kind;
  fill(remark);
  return remark;
}

}  // namespace

// Turns a result into what a front end shows, without touching the library. The sites are gone
// through first, because whether a failed novel gets a remark of its own depends on whether its
// site failed.
UpdateSummary SummarizeUpdate(const LibraryUpdateResult& result) {
  UpdateSummary summary;
  summary.outcome = result.outcome;
  summary.unknownNames = result.unknownNames;
  summary.detail = result.detail;
  summary.novels = result.novels.size();
  summary.skippedFinished = result.skippedFinished;
  std::set<std::string> failedSites;
  for (const SiteUpdate& site : result.sites) {
    if (!site.failed) continue;
    failedSites.insert(site.site);
    UpdateSummary::FailedSite failed{site.site, {}, site.why, site.fileFault, site.file};
    // Lists all the site's novels, those that never ran included.
    for (const NovelUpdate& update : result.novels) {
      if (update.novel.site == site.site) failed.novels.push_back(update.novel.name);
    }
    summary.failedSites.push_back(std::move(failed));
  }
  // Independent of the failed sites: one site can appear in both lists.
  for (const SiteUpdate& site : result.sites) {
    if (!site.misfitNovels.empty()) summary.changedSites.push_back({site.site, site.misfitNovels});
  }
  using Kind = UpdateSummary::RemarkKind;
  for (const NovelUpdate& update : result.novels) {
    const std::string& name = update.novel.name;
    // A novel that did not run still carries the number from an earlier update, copied in by
    // Choose, which must not be reported as news.
    if (update.outcome != NovelOutcome::kNotRun && update.novel.newAtLastUpdate > 0) {
      summary.withNew.push_back({name, update.novel.newAtLastUpdate});
    }
    for (const UpdateRemark& note : update.result.remarks) {
      summary.remarks.push_back(Remark(name, Kind::kNote, [&](UpdateSummary::Remark& r) {
        r.note = note;
      }));
    }
    if (update.result.titlesMissing > 0) {
      summary.remarks.push_back(Remark(name, Kind::kTitlesMissing, [&](UpdateSummary::Remark& r) {
        r.count = update.result.titlesMissing;
      }));
    }
    if (update.result.refetchedForPageBreaks > 0) {
      summary.remarks.push_back(Remark(name, Kind::kPageBreaks, [&](UpdateSummary::Remark& r) {
        r.count = update.result.refetchedForPageBreaks;
      }));
    }
    for (const PlaceholderChapter& placeholder : update.result.placeholders) {
      summary.remarks.push_back(Remark(name, Kind::kPlaceholder, [&](UpdateSummary::Remark& r) {
        r.text = placeholder.title;
        // Here `count` holds the chapter's place, not a number of chapters; the same goes for the
        // removed chapters below.
        r.count = placeholder.place;
      }));
    }
    if (update.result.keptBook.chapters > 0) {
      summary.remarks.push_back(Remark(name, Kind::kBookKept, [&](UpdateSummary::Remark& r) {
        r.kept = update.result.keptBook;
      }));
    }
    if (update.result.reread > 0) {
      summary.remarks.push_back(Remark(name, Kind::kReread, [&](UpdateSummary::Remark& r) {
        r.count = update.result.reread;
      }));
    }
    for (const PlaceholderChapter& removed : update.result.removed) {
      summary.remarks.push_back(Remark(name, Kind::kRemoved, [&](UpdateSummary::Remark& r) {
        r.text = removed.title;
        r.count = removed.place;
      }));
    }
    if (update.result.movedChapters > 0) {
      summary.remarks.push_back(Remark(name, Kind::kChaptersMoved, [&](UpdateSummary::Remark& r) {
        r.count = update.result.movedChapters;
      }));
    }
    for (const ChangedChapter& changed : update.result.changed) {
      summary.remarks.push_back(Remark(name, Kind::kChanged, [&](UpdateSummary::Remark& r) {
        r.changed = changed;
      }));
    }
    if (!update.result.movedTo.empty()) {
      summary.remarks.push_back(Remark(name, Kind::kSiteMoved, [&](UpdateSummary::Remark& r) {
        r.text = update.result.movedTo;
        r.site = update.novel.site;
      }));
    }
    switch (update.outcome) {
      case NovelOutcome::kFailed:
        // A failed site has one entry that names its novels and the reason, so its novels get no
        // remark each. If 1 of 3 novels fails, that one gets a remark; if all 3 fail, only the
        // site is reported.
        if (failedSites.count(update.novel.site) == 0) {
          summary.remarks.push_back(Remark(name, Kind::kFailed, [&](UpdateSummary::Remark& r) {
            r.why = update.why;
            r.unrecorded = update.unrecorded;
          }));
        }
        break;
      case NovelOutcome::kSomeFailed:
        // Made even when the site is among the failed ones, as the site's entry does not tell
        // which chapters this novel lacks.
        summary.remarks.push_back(Remark(name, Kind::kSomeFailed, [&](UpdateSummary::Remark& r) {
          r.why = update.why;
          r.kept = update.result.keptBook;
        }));
        break;
      case NovelOutcome::kInterrupted: summary.cut.push_back(name); break;
      case NovelOutcome::kNotRun: summary.notRun.push_back(name); break;
      case NovelOutcome::kUpdated: break;
    }
  }
  return summary;
}

// Opens the library for this one update. A library that cannot be opened becomes a refused result
// and is passed to Done as well, so the listener gets its closing call just as when the update
// runs.
LibraryUpdateResult UpdateLibraryAt(const LibraryPlace& place,
                                    const std::vector<std::string>& names,
                                    const FetchSettings& fetch, LibraryListener& listener,
                                    const std::atomic<bool>& cancel,
                                    const LibraryRequest& request) {
  std::unique_ptr<Library> library;
  try {
    library = std::make_unique<Library>(place);
  } catch (const Failure& failure) {
    LibraryUpdateResult refused;
    refused.outcome = LibraryOutcome::kRefused;
    refused.detail = LosslessGbkToUtf8(failure.message());
    listener.Done(refused);
    return refused;
  }
  return UpdateLibrary(*library, names, fetch, listener, cancel, request);
}

}  // namespace pagewick
