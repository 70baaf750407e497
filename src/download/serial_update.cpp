#include "download/serial_update.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "download/book_assembly.h"
#include "download/book_cover.h"
#include "download/book_fingerprint.h"
#include "download/chapter_collector.h"
#include "download/fetch_session.h"
#include "download/list_pages.h"
#include "download/parallel_download.h"
#include "rules/book_info.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter_list.h"
#include "rules/moved_chapters.h"
#include "rules/removed_chapters.h"
#include "rules/markers.h"
#include "rules/window_reading.h"
#include "store/chapter_store.h"
#include "store/stored_rules.h"

namespace pagewick {

namespace {


// The key under which a store keeps the rules that told its placeholders.
constexpr char kCleanupSetting[] = "cleanup";
// The key of the list as the last update saw it (ListEntriesText).
constexpr char kListSetting[] = "list";
// The key of what 去重 found of two entries of one title: "later TAB first
// TAB 1 (one chapter) or 0 (two) LF" per pair. Addresses never hold a TAB
// or a line break once they have been a request line.
constexpr char kRepostSetting[] = "reposts";

using AddressPair = std::pair<std::string, std::string>;  // later, first

struct PairHash {
  size_t operator()(const AddressPair& pair) const {
    return std::hash<std::string>()(pair.first) * 31 + std::hash<std::string>()(pair.second);
  }
};

std::unordered_map<AddressPair, bool, PairHash> ParseReposts(std::string_view text) {
  std::unordered_map<AddressPair, bool, PairHash> decided;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    const size_t tab = line.find('\t');
    const size_t second = tab == std::string_view::npos ? tab : line.find('\t', tab + 1);
    if (second != std::string_view::npos) {
      AddressPair pair(line.substr(0, tab), line.substr(tab + 1, second - tab - 1));
      decided[std::move(pair)] = line.substr(second + 1) == "1";
    }
    from = end + 1;
  }
  return decided;
}

// The decisions of `text` (kRepostSetting) with each address as `rewrite`
// makes it.
std::string RewrittenReposts(std::string_view text,
                             const std::function<std::string(std::string_view)>& rewrite) {
  std::string rewritten;
  for (const auto& [pair, one] : ParseReposts(text)) {
    rewritten += rewrite(pair.first) + "\t" + rewrite(pair.second) + (one ? "\t1\n" : "\t0\n");
  }
  return rewritten;
}

// Without phrases and with a minimum of 0 no rule can tell a placeholder, so the cleanup is not
// run at all. Otherwise the cleanup runs only for its verdict, and the cleaned text is dropped.
bool IsPlaceholder(const CleanupRules& rules, const ChapterText& text) {
  if (rules.placeholders.empty() && rules.minimumCharacters == 0) return false;
  return CleanUpChapter(text.title, text.body, rules).placeholder != Placeholder::kNone;
}

ChapterEvent EventOf(const ChapterJob& job) {
  ChapterEvent event;
  event.place = job.place;
  event.address = LosslessGbkToUtf8(job.address);
  return event;
}

// Hears the collector and tells the update's listener.
class CollectorEvents : public CollectorListener {
 public:
  CollectorEvents(UpdateListener& listener, UpdateResult& result, UpdateProgress& progress,
                  const std::unordered_set<std::string>& neverHeld)
      : listener_(listener), result_(result), progress_(progress), neverHeld_(neverHeld) {}

  void ChapterStored(const ChapterJob& job, const StoredChapter& chapter,
                     bool titleMissing) override {
    ++result_.fetched;
    ++progress_.chaptersDone;
    if (titleMissing) ++result_.titlesMissing;
    // New is what was stored for the first time: a chapter that failed is
    // not new, however often it is tried.
    if (neverHeld_.count(job.address) != 0) {
      ++result_.newChapters;
      if (chapter.placeholder) ++result_.newPlaceholders;
    }
    ChapterEvent event = EventOf(job);
    event.title = LosslessGbkToUtf8(chapter.title);
    event.placeholder = chapter.placeholder;
    event.titleMissing = titleMissing;
    listener_.ChapterStored(event);
    listener_.Progress(progress_);
  }
  void ChapterFailed(const ChapterJob& job, const ChapterFailure& failure) override {
    ++progress_.chaptersDone;
    ChapterProblem problem;
    problem.place = job.place;
    problem.address = LosslessGbkToUtf8(job.address);
    problem.why = failure.why;
    problem.pageAddress = failure.pageAddress;
    problem.misfit = failure.misfit;
    problem.misfitPage = failure.page;
    result_.failed.push_back(problem);
    ChapterEvent event = EventOf(job);
    event.misfit = failure.misfit;
    event.misfitPage = failure.page;
    event.why = failure.why;
    event.pageAddress = failure.pageAddress;
    listener_.ChapterFailed(event);
    listener_.Progress(progress_);
  }
  void PageRetry(const ChapterJob& job, const std::string& url, int attempt,
                 std::chrono::milliseconds wait, const PageFailure& why) override {
    listener_.Retry(EventOf(job), LosslessGbkToUtf8(url), attempt, wait, why);
  }
  void PageArrived() override {
    ++progress_.pagesFetched;
    listener_.Progress(progress_);
  }

 private:
  UpdateListener& listener_;
  UpdateResult& result_;
  UpdateProgress& progress_;
  const std::unordered_set<std::string>& neverHeld_;
};

class Update {
 public:
  Update(const SerialRules& rules, const UpdateRequest& request, const BookRequest& book,
         FetchSession& session, UpdateListener& listener, const std::atomic<bool>& cancel)
      : rules_(rules), request_(request), book_(book), session_(session), listener_(listener),
        cancel_(cancel) {}

  UpdateResult Run() {
    result_.listAddress = LosslessGbkToUtf8(rules_.site.listAddress);
    if (request_.encoding == EncodingChoice::kRules) {
      if (EncodingTextMisleads(rules_.encodingText)) {
        UpdateRemark remark;
        remark.kind = UpdateRemark::Kind::kEncodingText;
        remark.text = rules_.encodingText;
        result_.remarks.push_back(std::move(remark));
      }
    }
    // Each step returns false when the update ends there.
    if (!CheckBook() || !OpenStore()) return Finish();
    if (!ReadList()) return Finish();
    if (!Plan()) return Finish();
    FollowBook();
    Collect();
    CompareFetchedAgain();
    JudgeReposts();
    TellStale();
    WriteBook();
    follower_.reset();
    return Finish();
  }

 private:
  bool Fail(UpdateOutcome outcome, std::string detail = "") {
    result_.outcome = outcome;
    result_.detail = std::move(detail);
    return false;
  }

  UpdateResult Finish() {
    for (const UpdateRemark& remark : result_.remarks) listener_.Note(remark);
    listener_.Done(result_);
    return std::move(result_);
  }

  // A book that cannot go where it is asked to is told before the first
  // request, not after the last one.
  bool CheckBook() {
    try {
      bookTarget_ = CheckBookTarget(book_.path, book_.format);
      return true;
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kWriteFailed, LosslessGbkToUtf8(failure.message()));
    }
  }

  bool OpenStore() {
    try {
      const std::string path = request_.storePath.empty()
                                   ? DefaultChapterStorePath(rules_.site.listAddress)
                                   : request_.storePath;
      store_ = std::make_unique<ChapterStore>(path, rules_.site.listAddress);
      result_.reread = store_->RereadCount();
      return true;
    } catch (const ChapterStoreBusy& busy) {
      return Fail(UpdateOutcome::kStoreBusy, LosslessGbkToUtf8(busy.message()));
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
  }

  bool ReadList() {
    ListPages list =
        FetchListPages(session_, rules_.site, rules_.paging, request_.encoding, cancel_);
    progress_.pagesFetched += list.pages.size();
    progress_.listPages += list.pages.size();
    if (list.interrupted) return Fail(UpdateOutcome::kInterrupted);
    if (!list.ok) {
      result_.siteUnreachable = list.pages.empty() && list.status == 0;
      result_.listFailure = std::move(list.why);
      return Fail(UpdateOutcome::kListFailed);
    }
    if (!list.finalAddress.empty()) result_.listAddress = list.finalAddress;
    if (list.moved) result_.movedTo = list.finalAddress;
    for (size_t i = 0; i < list.pages.size(); ++i) {
      const MarkerMiss miss =
          FindPairAsWindow(list.pages[i], rules_.site.listStart, rules_.site.listEnd);
      if (miss == MarkerMiss::kNone) continue;
      // The window's cut of such a page is any text at all: links read
      // from it would replace the novel's list.
      result_.listMisfit =
          miss == MarkerMiss::kStart ? ListMisfit::kStartMissing : ListMisfit::kEndMissing;
      result_.listMisfitPage = i + 1;
      return Fail(UpdateOutcome::kListFailed);
    }
    info_ = CutBookInfo(list.pages.front(), rules_.book);
    ReadStatus();
    std::string region = JoinListRegions(list.pages, rules_.site.listStart, rules_.site.listEnd);
    list = ListPages();
    ChapterList chapters;
    try {
      chapters = ReadChapterList(region, rules_.site, rules_.book);
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
    if (chapters.chapters.empty()) {
      // A site that changed its pages under the rules names no chapter;
      // the book of what the store holds must not become an empty one.
      size_t stored = 0;
      try {
        stored = store_->ChapterCount();
      } catch (const Failure& failure) {
        return Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
      }
      if (stored > 0) {
        result_.listMisfit = ListMisfit::kNoChapterLink;
        result_.listFailure = {ListFailure::Kind::kNoChapter, result_.listAddress, {}, stored};
        return Fail(UpdateOutcome::kListFailed);
      }
    }
    volumes_ = std::move(chapters.volumes);
    for (ListedChapter& chapter : chapters.chapters) {
      addresses_.push_back(LosslessGbkToGbk(chapter.address));
      volumeOf_.push_back(chapter.volume);
      titles_.push_back(LinkTitle(region, chapter.offset, rules_.book.cleanup));
    }
    result_.listed = addresses_.size();
    for (size_t i = addresses_.size(); i-- > 0;) placeOf_[addresses_[i]] = i + 1;
    // The places of the request, as indexes [first_, last_).
    first_ = std::min(addresses_.size(), request_.firstPlace > 0 ? request_.firstPlace - 1 : 0);
    last_ = request_.lastPlace == 0 ? addresses_.size()
                                    : std::min(addresses_.size(), request_.lastPlace);
    last_ = std::max(first_, last_);
    return true;
  }

  void ReadStatus() {
    result_.statusText = LosslessGbkToUtf8(info_.status);
    result_.status = !rules_.book.status.enabled()   ? SerialStatus::kNoMarkers
                     : info_.status.empty()          ? SerialStatus::kNotFound
                     : StatusSaysFinished(info_.status) ? SerialStatus::kFinished
                                                        : SerialStatus::kOngoing;
  }

  // The addresses of the request's places.
  std::vector<std::string> InRange() const {
    return std::vector<std::string>(addresses_.begin() + static_cast<long>(first_),
                                    addresses_.begin() + static_cast<long>(last_));
  }

  // What to fetch: what the store lacks, what the request asks to fetch
  // again, and the chapters whose text earlier rules shaped.
  bool Plan() {
    try {
      FindReposts();
      FollowMovedChapters();
      shaping_ = ShapingRulesText(rules_.site, rules_.paging, request_.encoding);
      const std::string saved = SplitSavedRules(store_->Rules(), &stale_);
      if (store_->ChapterCount() == 0) {
        store_->SaveRules(shaping_);
        stale_.clear();
      } else if (saved != shaping_) {
        // Every stored chapter, those of the list first.
        std::vector<std::string> stored = addresses_;
        for (const std::string& address : store_->CurrentAddresses()) stored.push_back(address);
        for (const std::string& address : stale_) stored.push_back(address);
        stale_ = RecutOrMark(stored);
        if (JoinedPagesWithoutLines(saved) && rules_.paging.chapter.enabled()) {
          // Their text ran a page's last paragraph into the next page's
          // first, and only their pages could part them again.
          result_.refetchedForPageBreaks = store_->MarkForRefetch(stale_);
          stale_.clear();
        }
        store_->SaveRules(SavedRulesText(shaping_, stale_));
      }
      const std::vector<std::string> range = InRange();
      if (request_.refetchAll) {
        store_->MarkForRefetch(range);
      } else if (request_.refreshLast > 0) {
        store_->MarkLastForRefetch(range, request_.refreshLast);
      }
      wanted_ = store_->MissingFrom(range);
      // The ones not stored at all are new once stored; the rest are
      // fetched again.
      const std::unordered_set<std::string> held = store_->HeldAmong(wanted_);
      for (const std::string& address : wanted_) {
        if (held.count(address) == 0) neverHeld_.insert(address);
      }
      // Placeholders come after the new chapters.
      TellPlaceholdersAgain();
      // A placeholder that is one chapter with its repost waits for nothing.
      std::unordered_set<std::string> already(wanted_.begin(), wanted_.end());
      for (const auto& [later, first] : merged_) {
        already.insert(addresses_[later]);
        already.insert(addresses_[first]);
      }
      // Also when the copy with the text has left the list since.
      for (const auto& [later, first] : OneChapterReposts()) {
        const std::vector<std::string> marked = store_->PlaceholdersOf({later, first});
        if (marked.size() != 1) continue;
        textFrom_[marked.front()] = marked.front() == later ? first : later;
        already.insert(marked.front());
      }
      for (const std::string& address : store_->PlaceholdersOf(range)) {
        if (already.count(address) == 0) wanted_.push_back(address);
      }
      FetchAgainOnRequest(range);
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
    listener_.ListRead(result_.listAddress, addresses_.size(), wanted_.size());
    return true;
  }

  // A stored chapter whose address left the list is followed to the new
  // address the list shows it at, so a renumbered or moved list fetches
  // only what is really new. The store keeps the list it last saw for that.
  void FollowMovedChapters() {
    std::vector<ListEntry> now;
    now.reserve(addresses_.size());
    for (size_t i = 0; i < addresses_.size(); ++i) now.push_back({addresses_[i], titles_[i]});
    titles_.clear();
    const std::string text = ListEntriesText(now);
    const std::string saved = store_->Setting(kListSetting);
    if (saved == text) return;
    const std::vector<ListEntry> before = ParseListEntries(saved);
    // A list that only grew has nothing to follow: the common case costs
    // no query of the store.
    const bool left = std::any_of(before.begin(), before.end(), [&](const ListEntry& entry) {
      return placeOf_.count(entry.address) == 0;
    });
    if (left) {
      const std::unordered_set<std::string> held = store_->HeldAmong(addresses_);
      const auto moves = MovedChapters(before, now, [&](const std::string& a) {
        return held.count(a) == 0;
      });
      result_.movedChapters = store_->MoveChapters(moves);
      if (result_.movedChapters > 0) FollowRepostDecisions(moves);
      std::unordered_map<std::string, std::string> gone;
      for (const auto& move : moves) gone.insert(move);
      TellRemoved(before, gone);
    }
    // A chapter the site lists again is no removed one any more.
    std::vector<std::string> back;
    for (const LeftChapter& chapter : store_->LeftChapters()) {
      if (placeOf_.count(chapter.address) != 0) back.push_back(chapter.address);
    }
    store_->UnmarkLeft(back);
    store_->SetSetting(kListSetting, text);
  }

  // The address whose stored text the book shows for `address`.
  const std::string& WithText(const std::string& address) const {
    const auto found = textFrom_.find(address);
    return found == textFrom_.end() ? address : found->second;
  }

  // The pairs of addresses (later, first) that 去重 found to be one
  // chapter posted twice; none without 去重.
  std::vector<AddressPair> OneChapterReposts() {
    std::vector<AddressPair> pairs;
    if (!rules_.book.cleanup.dedupe) return pairs;
    for (const auto& [pair, one] : ParseReposts(store_->Setting(kRepostSetting))) {
      if (one) pairs.push_back(pair);
    }
    return pairs;
  }

  // A pair 去重 decided keeps its decision when its chapters move.
  void FollowRepostDecisions(const std::vector<std::pair<std::string, std::string>>& moves) {
    const std::string decisions = store_->Setting(kRepostSetting);
    if (decisions.empty()) return;
    const std::unordered_map<std::string, std::string> to(moves.begin(), moves.end());
    store_->SetSetting(kRepostSetting, RewrittenReposts(decisions, [&](std::string_view address) {
                         const auto found = to.find(std::string(address));
                         return found == to.end() ? std::string(address) : found->second;
                       }));
  }

  // The stored chapters of the list before that the list now lacks and
  // that did not move (`moved`: old address to new): named, and marked in
  // the store with the chapters that stood beside them, where a book that
  // keeps them puts them back.
  void TellRemoved(const std::vector<ListEntry>& before,
                   const std::unordered_map<std::string, std::string>& moved) {
    std::vector<std::string> left;
    for (const ListEntry& entry : before) {
      if (placeOf_.count(entry.address) == 0 && moved.count(entry.address) == 0) {
        left.push_back(entry.address);
      }
    }
    if (left.empty()) return;
    const std::unordered_set<std::string> stored = store_->HeldAmong(left);
    // Its neighbours are those of the book that keeps removed chapters: one
    // that leaves beside a chapter removed earlier goes back beside it.
    std::vector<std::string> beforeNow;
    for (const ListEntry& entry : before) {
      const auto to = moved.find(entry.address);
      beforeNow.push_back(to != moved.end() ? to->second : entry.address);
    }
    const std::unordered_set<std::string> listedBefore(beforeNow.begin(), beforeNow.end());
    std::vector<StoodBetween> earlier;
    for (LeftChapter& chapter : store_->LeftChapters()) {
      if (listedBefore.count(chapter.address) != 0) continue;
      earlier.push_back({std::move(chapter.address), std::move(chapter.after),
                         std::move(chapter.before), chapter.place});
    }
    const std::vector<size_t> order = OrderWithLeft(beforeNow, earlier);
    std::vector<size_t> positionOf(before.size());
    for (size_t at = 0; at < order.size(); ++at) {
      if (order[at] < before.size()) positionOf[order[at]] = at;
    }
    auto addressAt = [&](size_t at) -> std::string {
      if (at >= order.size()) return std::string();
      const size_t index = order[at];
      return index < before.size() ? beforeNow[index] : earlier[index - before.size()].address;
    };
    std::unordered_set<std::string> stillListed;
    for (const auto& [later, first] : OneChapterReposts()) {
      if (placeOf_.count(first) != 0) stillListed.insert(later);
      if (placeOf_.count(later) != 0) stillListed.insert(first);
    }
    std::vector<LeftChapter> marks;
    for (size_t i = 0; i < before.size(); ++i) {
      const ListEntry& entry = before[i];
      if (placeOf_.count(entry.address) != 0 || moved.count(entry.address) != 0 ||
          stored.count(entry.address) == 0) {
        continue;
      }
      const size_t at = positionOf[i];
      marks.push_back({entry.address, i + 1, at > 0 ? addressAt(at - 1) : std::string(),
                       addressAt(at + 1)});
      // A copy of a chapter posted twice leaves while the other stays: the
      // reader lost nothing.
      if (stillListed.count(entry.address) != 0) continue;
      std::string title = entry.title;
      StoredChapter chapter;
      if (store_->Get(entry.address, false, &chapter) && !chapter.title.empty()) {
        title = chapter.title;
      }
      result_.removed.push_back({i + 1, LosslessGbkToUtf8(entry.address), LosslessGbkToUtf8(title)});
    }
    store_->MarkLeft(marks);
  }

  // The stored chapters the request names to be fetched again, kept as
  // they are now so that what comes back is compared with them.
  void FetchAgainOnRequest(const std::vector<std::string>& range) {
    std::vector<std::string> again;
    if (request_.refetchFirst > 0) {
      const size_t from = std::max(first_, request_.refetchFirst - 1);
      const size_t to = request_.refetchLast == 0 ? last_ : std::min(last_, request_.refetchLast);
      for (size_t i = from; i < to; ++i) again.push_back(addresses_[i]);
    }
    if (request_.recheckLast > 0) {
      const std::unordered_set<std::string> held = store_->HeldAmong(range);
      const std::unordered_set<std::string> fetching(wanted_.begin(), wanted_.end());
      std::unordered_set<std::string> seen;
      size_t taken = 0;
      for (auto it = range.rbegin(); it != range.rend() && taken < request_.recheckLast; ++it) {
        if (held.count(*it) == 0 || fetching.count(*it) != 0 || !seen.insert(*it).second) continue;
        again.push_back(*it);
        ++taken;
      }
    }
    std::unordered_set<std::string> already(wanted_.begin(), wanted_.end());
    for (const std::string& address : again) {
      StoredChapter chapter;
      if (!store_->Get(address, true, &chapter)) continue;
      if (!already.insert(address).second) continue;
      wanted_.push_back(address);
      before_.emplace(address, std::move(chapter));
    }
  }

  // A chapter fetched again on request stays as it was when its text came
  // back the same, or as a placeholder of a chapter that had its text.
  void CompareFetchedAgain() {
    if (before_.empty()) return;
    try {
      std::vector<std::pair<size_t, std::string>> changed;
      for (auto& [address, old] : before_) {
        StoredChapter now;
        if (fetchedNow_.count(address) == 0 || !store_->Get(address, false, &now)) continue;
        const bool same = now.title == old.title && now.body == old.body;
        if (same || (now.placeholder && !old.placeholder)) {
          if (!same) store_->Put(old);
          fetchedNow_.erase(address);
          continue;
        }
        changed.emplace_back(placeOf_.at(address), LosslessGbkToUtf8(now.title));
      }
      std::sort(changed.begin(), changed.end());
      for (auto& [place, title] : changed) result_.changed.push_back({place, std::move(title)});
    } catch (const Failure& failure) {
      Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
  }

  // With 去重, the later entries of the list whose cleaned link title an
  // earlier entry at another address has: each pair one chapter posted
  // twice, or two chapters of one title, as the store remembers or as
  // their texts will tell once both are stored.
  void FindReposts() {
    if (!rules_.book.cleanup.dedupe) return;
    std::unordered_map<std::string, size_t> firstOf;
    std::vector<std::pair<size_t, size_t>> pairs;  // later, first
    for (size_t i = 0; i < titles_.size(); ++i) {
      if (titles_[i].empty()) continue;
      const auto [at, added] = firstOf.emplace(titles_[i], i);
      if (!added && addresses_[at->second] != addresses_[i]) pairs.emplace_back(i, at->second);
    }
    if (pairs.empty()) return;
    const auto decided = ParseReposts(store_->Setting(kRepostSetting));
    for (const auto& [later, first] : pairs) {
      const auto found = decided.find({addresses_[later], addresses_[first]});
      if (found == decided.end()) {
        undecided_.emplace_back(later, first);
      } else if (found->second) {
        merged_.emplace(later, first);
      }
    }
  }

  // Tells, for each pair of one title whose both chapters are now stored,
  // whether it is one chapter: the same text once cleaned, or one of them
  // a placeholder (two placeholders wait for a text). A repost stored by
  // this update is no new chapter. The store keeps every decision, so no
  // later update compares them again.
  void JudgeReposts() {
    if (undecided_.empty() || result_.outcome == UpdateOutcome::kRefused) return;
    try {
      std::string decisions = store_->Setting(kRepostSetting);
      const size_t length = decisions.size();
      for (const auto& [later, first] : undecided_) {
        StoredChapter a, b;
        if (!store_->Get(addresses_[first], false, &a) ||
            !store_->Get(addresses_[later], false, &b) || (a.placeholder && b.placeholder)) {
          continue;
        }
        const CleanupRules& cleanup = rules_.book.cleanup;
        const bool one = a.placeholder || b.placeholder ||
                         CleanUpChapter(a.title, a.body, cleanup).body ==
                             CleanUpChapter(b.title, b.body, cleanup).body;
        decisions += addresses_[later] + "\t" + addresses_[first] + (one ? "\t1\n" : "\t0\n");
        if (!one) continue;
        merged_.emplace(later, first);
        const std::string& address = addresses_[later];
        if (fetchedNow_.count(address) != 0 && neverHeld_.count(address) != 0) {
          --result_.newChapters;
          if (b.placeholder) --result_.newPlaceholders;
        }
        UpdateRemark remark;
        remark.kind = UpdateRemark::Kind::kRepost;
        remark.places = {first + 1, later + 1};
        remark.text = LosslessGbkToUtf8(b.title.empty() ? a.title : b.title);
        result_.remarks.push_back(std::move(remark));
      }
      if (decisions.size() != length) store_->SetSetting(kRepostSetting, decisions);
    } catch (const Failure& failure) {
      Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
  }

  // Rules that tell placeholders apply to chapters stored under earlier
  // ones too: when they changed, every stored chapter of the list is judged
  // again.
  void TellPlaceholdersAgain() {
    const std::string text = CleanupRulesText(rules_.book.cleanup);
    if (store_->Setting(kCleanupSetting) == text) return;
    std::vector<std::pair<std::string, bool>> marks;
    // A first download has nothing to judge, and looking up each address of
    // its list held back its first request.
    if (store_->ChapterCount() > 0) {
      store_->ForEach(addresses_, [&](const StoredChapter& chapter) {
        const bool placeholder =
            IsPlaceholder(rules_.book.cleanup, ChapterText{chapter.title, chapter.body});
        if (placeholder != chapter.placeholder) marks.emplace_back(chapter.address, placeholder);
      });
    }
    for (const auto& [address, placeholder] : marks) store_->SetPlaceholder(address, placeholder);
    store_->SetSetting(kCleanupSetting, text);
  }

  // The stored chapters of `addresses` (each once) that keep the text of
  // earlier rules: those whose pages were kept are cut again under the
  // rules of now; the others are returned.
  std::vector<std::string> RecutOrMark(const std::vector<std::string>& addresses) {
    std::vector<std::string> stale;
    std::unordered_set<std::string> done;
    StoredChapter chapter;
    size_t recut = 0;
    for (const std::string& address : addresses) {
      if (!done.insert(address).second || !store_->Get(address, true, &chapter)) continue;
      if (chapter.pages.empty()) {
        stale.push_back(address);
        continue;
      }
      FittedChapter fitted = CutChapterPages(chapter.pages, rules_.site);
      if (fitted.misfit != BodyMisfit::kNone) {
        // The kept text stays rather than none; the chapter keeps the
        // mark of an earlier text.
        stale.push_back(address);
        continue;
      }
      ChapterText& text = fitted.text;
      chapter.placeholder = IsPlaceholder(rules_.book.cleanup, text);
      chapter.title = std::move(text.title);
      chapter.body = std::move(text.body);
      store_->Put(chapter);
      ++recut;
    }
    if (recut > 0) {
      UpdateRemark remark;
      remark.kind = UpdateRemark::Kind::kRecut;
      remark.count = recut;
      result_.remarks.push_back(std::move(remark));
    }
    return stale;
  }

  void Collect() {
    std::vector<ChapterJob> jobs;
    jobs.reserve(wanted_.size());
    for (const std::string& address : wanted_) {
      const size_t place = placeOf_.at(address);
      jobs.push_back({place, address, place < addresses_.size() ? addresses_[place] : ""});
    }
    progress_.chaptersToFetch = jobs.size();
    ChapterShaping shaping;
    shaping.site = rules_.site;
    shaping.paging = rules_.paging;
    shaping.encoding = request_.encoding;
    shaping.keepPages = request_.keepPages;
    shaping.maxChapterBytes = session_.settings().http.maxBodyBytes;
    const CleanupRules cleanup = rules_.book.cleanup;
    shaping.isPlaceholder = [cleanup](const ChapterText& text) {
      return IsPlaceholder(cleanup, text);
    };
    CollectorEvents events(listener_, result_, progress_, neverHeld_);
    ChapterCollector collector(shaping, LosslessGbkToGbk(rules_.site.listAddress), *store_,
                               events);
    if (follower_) {
      BookFollower* follower = follower_.get();
      collector.ShareStore({&storeLock_, [follower](const std::vector<std::string>& addresses) {
                              follower->Committed(addresses);
                            }});
    }
    PageQueue queue(session_.client(), session_.settings().policy, session_.pacer());
    try {
      complete_ = collector.Collect(std::move(jobs), queue, cancel_);
    } catch (const Failure& failure) {
      complete_ = false;
      Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
    // From here on the store is this thread's alone again.
    if (follower_) follower_->Pause();
    fetchedNow_ = collector.stored();
    wanted_.clear();
  }

  void TellStale() {
    if (stale_.empty()) return;
    std::vector<std::string> remaining;
    std::vector<size_t> places;
    for (const std::string& address : stale_) {
      if (fetchedNow_.count(address) != 0) continue;
      remaining.push_back(address);
      const auto place = placeOf_.find(address);
      if (place != placeOf_.end()) places.push_back(place->second);
    }
    try {
      if (remaining.size() != stale_.size()) {
        store_->SaveRules(SavedRulesText(shaping_, remaining));
      }
    } catch (const Failure& failure) {
      Fail(UpdateOutcome::kRefused, LosslessGbkToUtf8(failure.message()));
    }
    if (places.empty()) return;
    std::sort(places.begin(), places.end());
    UpdateRemark remark;
    remark.kind = UpdateRemark::Kind::kStale;
    remark.places = std::move(places);
    remark.listed = addresses_.size();
    result_.remarks.push_back(std::move(remark));
  }

  void WriteBook() {
    if (result_.outcome == UpdateOutcome::kRefused) return;
    BookContents contents;
    try {
      const std::unordered_set<std::string> held = store_->HeldAmong(addresses_);
      size_t end = last_;
      for (size_t i = first_; i < last_; ++i) {
        if (held.count(addresses_[i]) != 0) continue;
        result_.missing.push_back(i + 1);
        end = std::min(end, i);
      }
      FillBook(end, &contents);
      FillHead(&contents);
      const std::string fingerprint =
          BookFingerprint(book_, shaping_, rules_.book, contents, info_.coverAddress);
      const bool unchanged = BookUnchanged(*store_, book_, fingerprint, contents, fetchedNow_);
      if (!unchanged && KeepLongerBook(LastBookChapters(*store_, book_), contents)) {
        result_.output = book_.path;
        result_.written = result_.keptBook.chapters;
        result_.bookUnchanged = true;
        result_.outcome = UpdateOutcome::kSomeFailed;
        return;
      }
      if (unchanged) {
        result_.bookUnchanged = true;
        std::unordered_map<std::string, size_t> placeInBook;
        for (size_t i = contents.addresses.size(); i-- > 0;) {
          placeInBook[contents.addresses[i]] = contents.places[i];
        }
        for (const std::string& address : store_->PlaceholdersOf(contents.addresses)) {
          StoredChapter chapter;
          if (!store_->Get(address, false, &chapter)) continue;
          result_.placeholders.push_back({placeInBook.at(address), LosslessGbkToUtf8(address),
                                          LosslessGbkToUtf8(chapter.title)});
        }
      } else {
        if (book_.format == BookFormat::kEpub) contents.cover = Cover();
        if (follower_ && follower_->Finish(contents, &result_.placeholders, &result_.remarks)) {
          result_.followed = follower_->followed();
        } else {
          AssembleBook(*store_, contents, rules_.book.cleanup, book_, bookTarget_,
                       &result_.placeholders, &result_.remarks);
        }
        RememberBook(*store_, book_, fingerprint);
        RememberBookChapters(*store_, book_, contents.addresses);
      }
      if (book_.format != BookFormat::kTxt) {
        const size_t lossy = store_->LossyCount(contents.addresses);
        if (lossy > 0) {
          UpdateRemark remark;
          remark.kind = UpdateRemark::Kind::kLossy;
          remark.count = lossy;
          result_.remarks.push_back(std::move(remark));
        }
      }
    } catch (const Failure& failure) {
      Fail(UpdateOutcome::kWriteFailed, LosslessGbkToUtf8(failure.message()));
      return;
    }
    result_.output = book_.path;
    result_.written = contents.addresses.size();
    size_t fetchedInBook = 0;
    for (const std::string& address : contents.addresses) {
      fetchedInBook += fetchedNow_.count(address);
    }
    result_.fromStore = contents.addresses.size() - fetchedInBook;
    if (!complete_) {
      result_.outcome = UpdateOutcome::kInterrupted;
    } else if (!result_.failed.empty() || !result_.missing.empty()) {
      result_.outcome = UpdateOutcome::kSomeFailed;
    }
  }

  // What the book holds besides its chapters and cover.
  void FillHead(BookContents* contents) const {
    for (const ListedVolume& volume : volumes_) contents->volumes.push_back(volume.name);
    contents->title = rules_.site.novelName;
    contents->author = info_.author;
    contents->description = info_.description;
    contents->listAddress = rules_.site.listAddress;
  }

  // A book that goes to a file is written while the chapters it waits for
  // arrive, as it will be if they all come; WriteBook keeps what was
  // written when the book turns out to start so.
  void FollowBook() {
    if (!request_.followBook || bookTarget_ != BookTarget::kFile || wanted_.empty()) return;
    BookContents expected;
    std::unordered_set<std::string> ready;
    try {
      FillBook(last_, &expected);
      FillHead(&expected);
      const std::unordered_set<std::string> waiting(wanted_.begin(), wanted_.end());
      for (const std::string& address : store_->HeldAmong(expected.addresses)) {
        if (waiting.count(address) == 0) ready.insert(address);
      }
    } catch (const Failure&) {
      return;  // the book is written at the end, which tells the failure
    }
    // A chapter fetched again on request may get its old text back.
    std::unordered_set<std::string> unsettled;
    for (const auto& entry : before_) unsettled.insert(entry.first);
    follower_ = std::make_unique<BookFollower>(*store_, storeLock_, std::move(expected),
                                               std::move(ready), std::move(unsettled),
                                               rules_.book.cleanup, book_);
  }

  // The chapters of the book: those of the request's places before `end`,
  // and with 保留已删章节 the chapters the site removed, where they stood
  // among them. A removed chapter before the request's first place, or
  // after the last place the book holds, stays out unless the book holds
  // the list's first, or last, chapter.
  void FillBook(size_t end, BookContents* contents) {
    std::vector<StoodBetween> left;
    if (rules_.book.keepRemoved) {
      for (LeftChapter& chapter : store_->LeftChapters()) {
        if (placeOf_.count(chapter.address) != 0) continue;
        left.push_back({std::move(chapter.address), std::move(chapter.after),
                        std::move(chapter.before), chapter.place});
      }
    }
    const size_t listed = addresses_.size();
    // A chapter posted twice of which a copy left the list stands once too:
    // at the first copy's place, which a kept chapter that left holds as
    // well as a listed one.
    std::unordered_set<size_t> laterListed;  // indexes of the list left out
    if (!left.empty()) {
      std::unordered_set<std::string> kept;
      for (const StoodBetween& chapter : left) kept.insert(chapter.address);
      std::unordered_set<std::string> keptOut;
      for (const auto& [later, first] : OneChapterReposts()) {
        const bool firstStays = placeOf_.count(first) != 0 || kept.count(first) != 0;
        if (kept.count(later) != 0 && firstStays) keptOut.insert(later);
        const auto at = placeOf_.find(later);
        if (kept.count(first) != 0 && at != placeOf_.end()) laterListed.insert(at->second - 1);
      }
      left.erase(std::remove_if(left.begin(), left.end(),
                                [&](const StoodBetween& chapter) {
                                  return keptOut.count(chapter.address) != 0;
                                }),
                 left.end());
    }
    const std::vector<size_t> order = OrderWithLeft(addresses_, left);
    std::vector<size_t> positionOf(listed);
    for (size_t at = 0; at < order.size(); ++at) {
      if (order[at] < listed) positionOf[order[at]] = at;
    }
    const size_t from =
        first_ == 0 ? 0 : first_ < listed ? positionOf[first_] : order.size();
    const size_t to = end == listed ? order.size() : positionOf[end];
    // A removed chapter takes the volume of the chapter before it, or of
    // the one after it at the list's start.
    int volume = -1;
    for (size_t index : order) {
      if (index < listed) {
        volume = volumeOf_[index];
        break;
      }
    }
    // A chapter posted again stands once, at its first place, with the
    // text of the one of the two that is no placeholder.
    std::unordered_map<size_t, size_t> textOf;  // first place's index -> the repost's
    if (!merged_.empty()) {
      std::vector<std::string> pair;
      for (const auto& [later, first] : merged_) {
        pair.push_back(addresses_[first]);
        pair.push_back(addresses_[later]);
      }
      const std::vector<std::string> marked = store_->PlaceholdersOf(pair);
      const std::unordered_set<std::string> placeholder(marked.begin(), marked.end());
      for (const auto& [later, first] : merged_) {
        if (placeholder.count(addresses_[first]) != 0 &&
            placeholder.count(addresses_[later]) == 0) {
          textOf[first] = later;
        }
      }
    }
    for (size_t at = 0; at < order.size(); ++at) {
      const size_t index = order[at];
      if (index < listed) volume = volumeOf_[index];
      if (at < from || at >= to || merged_.count(index) != 0 || laterListed.count(index) != 0) {
        continue;
      }
      if (index < listed) {
        const auto repost = textOf.find(index);
        contents->addresses.push_back(
            WithText(addresses_[repost != textOf.end() ? repost->second : index]));
        contents->places.push_back(index + 1);
      } else {
        const StoodBetween& chapter = left[index - listed];
        contents->addresses.push_back(WithText(chapter.address));
        contents->places.push_back(chapter.place);
      }
      contents->volumeOf.push_back(volume);
    }
  }

  // Whether the book at book_.path, last written from the chapters of
  // `old` (their addresses, LastBookChapters), must stay rather than
  // become `contents`, which ends before a chapter the store lacks (one
  // that failed or was not fetched) and so holds fewer chapters than the
  // book. Only a request for places or fresh text may make a book shorter.
  // Fills result_.keptBook. Raises Failure when the store cannot be read.
  bool KeepLongerBook(const std::vector<std::string>& old, const BookContents& contents) {
    if (request_.refetchAll || request_.firstPlace > 1 || request_.lastPlace > 0) return false;
    if (result_.missing.empty()) return false;
    if (contents.addresses.size() >= old.size()) return false;
    if (!SystemFileSystem().Exists(book_.path)) return false;
    KeptBook& kept = result_.keptBook;
    kept.chapters = old.size();
    kept.wanted = contents.addresses.size();
    kept.place = result_.missing.front();
    StoredChapter chapter;
    if (kept.place <= old.size() && store_->Get(old[kept.place - 1], false, &chapter)) {
      kept.title = LosslessGbkToUtf8(chapter.title);
    }
    for (const ChapterProblem& problem : result_.failed) {
      if (problem.place == kept.place) kept.failure = problem;
    }
    return true;
  }

  std::string Cover() {
    std::optional<UpdateRemark> note;
    std::string cover =
        FetchCover(session_, rules_.site.listAddress, info_.coverAddress, cancel_, &note);
    if (note) result_.remarks.push_back(std::move(*note));
    return cover;
  }

  const SerialRules& rules_;
  const UpdateRequest& request_;
  const BookRequest& book_;
  FetchSession& session_;
  UpdateListener& listener_;
  const std::atomic<bool>& cancel_;
  UpdateResult result_;
  BookTarget bookTarget_ = BookTarget::kFile;
  UpdateProgress progress_;
  std::unique_ptr<ChapterStore> store_;
  std::vector<std::string> addresses_;               // the list's, in place order (GBK)
  std::vector<int> volumeOf_;                         // per place, -1 for none
  std::vector<std::string> titles_;                   // per place, the link's text
  std::vector<ListedVolume> volumes_;
  BookInfo info_;
  size_t first_ = 0, last_ = 0;                       // the request's places, [first_, last_)
  std::unordered_map<std::string, size_t> placeOf_;  // first place of each address
  std::string shaping_;
  std::vector<std::string> stale_;
  std::vector<std::string> wanted_;
  std::unordered_set<std::string> fetchedNow_;
  std::unordered_map<std::string, StoredChapter> before_;  // fetched again on request
  std::unordered_set<std::string> neverHeld_;  // wanted chapters the store did not hold
  // 去重's pairs of one title, by list index: (later, first).
  std::vector<std::pair<size_t, size_t>> undecided_;
  std::unordered_map<size_t, size_t> merged_;  // one chapter: later -> first
  // A placeholder's address -> the address of its repost with the text,
  // of pairs 去重 found to be one chapter.
  std::unordered_map<std::string, std::string> textFrom_;
  bool complete_ = true;
  // Held by whoever uses store_ while the follower may read it.
  std::mutex storeLock_;
  // Last, so it ends before anything it reads.
  std::unique_ptr<BookFollower> follower_;
};

}  // namespace

bool RulesMisfit(const UpdateResult& result) {
  if (result.listMisfit != ListMisfit::kNone) return true;
  return std::any_of(result.failed.begin(), result.failed.end(), [](const ChapterProblem& p) {
    return p.misfit != BodyMisfit::kNone;
  });
}

// Joins runs of consecutive places: 3, 4, 5, 9 gives "3-5, 9". The places have to be in ascending
// order, as a run grows only while the next place is exactly one higher.
std::string PlaceRanges(const std::vector<size_t>& places) {
  std::string text;
  for (size_t i = 0; i < places.size();) {
    // j moves to the end of the run that begins at i. For a single place it stays at i and no dash
    // is written, and the next run begins at j + 1.
    size_t j = i;
    while (j + 1 < places.size() && places[j + 1] == places[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(places[i]);
    if (j > i) text += "-" + std::to_string(places[j]);
    i = j + 1;
  }
  return text;
}

// Uses the caller's session, which can thus serve several updates in turn.
UpdateResult UpdateSerial(const SerialRules& rules, const UpdateRequest& request,
                          const BookRequest& book, FetchSession& session,
                          UpdateListener& listener, const std::atomic<bool>& cancel) {
  return Update(rules, request, book, session, listener, cancel).Run();
}

UpdateResult UpdateSerial(const SerialRules& rules, const UpdateRequest& request,
                          const BookRequest& book, const FetchSettings& settings,
                          UpdateListener& listener, const std::atomic<bool>& cancel) {
  std::unique_ptr<FetchSession> session;
  try {
    session = std::make_unique<FetchSession>(settings);
  } catch (const Failure& failure) {
    UpdateResult result;
    result.outcome = UpdateOutcome::kRefused;
    result.detail = LosslessGbkToUtf8(failure.message());
    listener.Done(result);
    return result;
  }
  return UpdateSerial(rules, request, book, *session, listener, cancel);
}

void RelocateSerialStore(ChapterStore& store, std::string_view listAddress,
                         const std::function<std::string(std::string_view)>& rewrite) {
  store.Relocate(listAddress, rewrite);
  std::vector<ListEntry> list = ParseListEntries(store.Setting(kListSetting));
  for (ListEntry& entry : list) entry.address = rewrite(entry.address);
  if (!list.empty()) store.SetSetting(kListSetting, ListEntriesText(list));
  const std::string decisions = store.Setting(kRepostSetting);
  if (!decisions.empty()) store.SetSetting(kRepostSetting, RewrittenReposts(decisions, rewrite));
}

}  // namespace pagewick
