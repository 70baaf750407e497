#include "download/serial_update.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "book/book_text.h"
#include "book/epub_writer.h"
#include "book/output_file.h"
#include "download/chapter_collector.h"
#include "download/fetch_session.h"
#include "download/list_pages.h"
#include "rules/chapter_link_scanner.h"
#include "store/chapter_store.h"
#include "store/stored_rules.h"

namespace pagewick {

namespace {

std::string Shown(std::string_view lossless) { return LosslessGbkToUtf8(lossless); }

// The chapter addresses of a list region, in list order, as the window
// makes them. Raises Failure when the pattern does not compile or a search
// is cut short.
std::vector<std::string> ChapterAddresses(const std::string& region, const SiteRules& rules) {
  std::vector<std::string> addresses;
  ChapterLinkScanner scanner(region, rules.chapterStart, rules.chapterEnd);
  std::string match;
  while (scanner.NextMatch(&match)) {
    addresses.push_back(LosslessGbkToGbk(
        ChapterUrlFor(rules.chapterPrefix, match, rules.chapterStart, rules.chapterEnd)));
  }
  return addresses;
}

// Hears the collector and tells the update's listener.
class CollectorEvents : public CollectorListener {
 public:
  CollectorEvents(UpdateListener& listener, UpdateResult& result, UpdateProgress& progress)
      : listener_(listener), result_(result), progress_(progress) {}

  void ChapterStored(const ChapterJob& job, const StoredChapter& chapter) override {
    ++result_.fetched;
    ++progress_.chaptersDone;
    listener_.ChapterStored({job.place, Shown(job.address), Shown(chapter.title)});
    listener_.Progress(progress_);
  }
  void ChapterFailed(const ChapterJob& job, const std::string& reason) override {
    ++progress_.chaptersDone;
    result_.failed.push_back({job.place, Shown(job.address), reason});
    listener_.ChapterFailed({job.place, Shown(job.address), ""}, reason);
    listener_.Progress(progress_);
  }
  void PageRetry(const ChapterJob& job, const std::string& url, int attempt,
                 std::chrono::milliseconds wait, const std::string& reason) override {
    listener_.Retry({job.place, Shown(job.address), ""}, Shown(url), attempt, wait, reason);
  }
  void PageArrived() override {
    ++progress_.pagesFetched;
    listener_.Progress(progress_);
  }

 private:
  UpdateListener& listener_;
  UpdateResult& result_;
  UpdateProgress& progress_;
};

class Update {
 public:
  Update(const SerialRules& rules, const UpdateRequest& request, const BookRequest& book,
         FetchSession& session, UpdateListener& listener, const std::atomic<bool>& cancel)
      : rules_(rules), request_(request), book_(book), session_(session), listener_(listener),
        cancel_(cancel) {}

  UpdateResult Run() {
    result_.listAddress = Shown(rules_.site.listAddress);
    if (request_.encoding == EncodingChoice::kRules) {
      const std::string warning = EncodingTextWarning(rules_.encodingText);
      if (!warning.empty()) result_.notes.push_back(warning);
    }
    if (!CheckBook() || !OpenStore() || !ReadList() || !Plan()) return Finish();
    Collect();
    TellStale();
    WriteBook();
    return Finish();
  }

 private:
  bool Fail(UpdateOutcome outcome, std::string error) {
    result_.outcome = outcome;
    result_.error = std::move(error);
    return false;
  }

  UpdateResult Finish() {
    for (const std::string& note : result_.notes) listener_.Note(note);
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
      return Fail(UpdateOutcome::kWriteFailed, Shown(failure.message()));
    }
  }

  bool OpenStore() {
    try {
      const std::string path = request_.storePath.empty()
                                   ? DefaultChapterStorePath(rules_.site.listAddress)
                                   : request_.storePath;
      store_ = std::make_unique<ChapterStore>(path, rules_.site.listAddress);
      return true;
    } catch (const ChapterStoreBusy& busy) {
      return Fail(UpdateOutcome::kStoreBusy, Shown(busy.message()));
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kRefused, Shown(failure.message()));
    }
  }

  bool ReadList() {
    ListPages list =
        FetchListPages(session_, rules_.site, rules_.paging, request_.encoding, cancel_);
    progress_.pagesFetched += list.pages.size();
    progress_.listPages += list.pages.size();
    if (list.interrupted) return Fail(UpdateOutcome::kInterrupted, "");
    if (!list.ok) return Fail(UpdateOutcome::kListFailed, list.failure);
    if (!list.finalAddress.empty()) result_.listAddress = list.finalAddress;
    const std::string region =
        JoinListRegions(list.pages, rules_.site.listStart, rules_.site.listEnd);
    list = ListPages();
    try {
      addresses_ = ChapterAddresses(region, rules_.site);
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kRefused, Shown(failure.message()));
    }
    result_.listed = addresses_.size();
    for (size_t i = addresses_.size(); i-- > 0;) placeOf_[addresses_[i]] = i + 1;
    return true;
  }

  // What to fetch: what the store lacks, what the request asks to fetch
  // again, and the chapters whose text earlier rules shaped.
  bool Plan() {
    try {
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
        store_->SaveRules(SavedRulesText(shaping_, stale_));
      }
      if (request_.fresh) {
        store_->MarkForRefetch(addresses_);
      } else if (request_.refreshLast > 0) {
        store_->MarkLastForRefetch(addresses_, request_.refreshLast);
      }
      wanted_ = store_->MissingFrom(addresses_);
      StoredChapter ignored;
      for (const std::string& address : wanted_) {
        if (!store_->Get(address, false, &ignored)) ++result_.fresh;
      }
    } catch (const Failure& failure) {
      return Fail(UpdateOutcome::kRefused, Shown(failure.message()));
    }
    listener_.ListRead(result_.listAddress, addresses_.size(), wanted_.size());
    return true;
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
      ChapterText text = CutPages(chapter.pages, rules_.site);
      chapter.title = std::move(text.title);
      chapter.body = std::move(text.body);
      store_->Put(chapter);
      ++recut;
    }
    if (recut > 0) {
      result_.notes.push_back("the rules that shape the text changed: " + std::to_string(recut) +
                              " stored chapters were cut again from their kept pages");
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
    CollectorEvents events(listener_, result_, progress_);
    ChapterCollector collector(shaping, rules_.site.listAddress, *store_, events);
    PageQueue queue(session_.client(), session_.settings().policy, session_.pacer());
    try {
      complete_ = collector.Collect(std::move(jobs), queue, cancel_);
    } catch (const Failure& failure) {
      complete_ = false;
      Fail(UpdateOutcome::kRefused, Shown(failure.message()));
    }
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
      Fail(UpdateOutcome::kRefused, Shown(failure.message()));
    }
    if (places.empty()) return;
    std::sort(places.begin(), places.end());
    result_.notes.push_back(
        "the rules that shape the text changed since " + std::to_string(places.size()) +
        " of the stored chapters were fetched, and their pages were not kept (--keep-pages): "
        "chapters " + PlaceRanges(places) + " still have the old text; run again with --fresh "
        "to fetch every chapter again, or --refresh " +
        std::to_string(addresses_.size() + 1 - places.front()) + " to fetch the chapters from " +
        std::to_string(places.front()) + " on");
  }

  void WriteBook() {
    if (result_.outcome == UpdateOutcome::kRefused) return;
    std::vector<std::string> inBook;
    try {
      const std::unordered_set<std::string> held = store_->HeldAmong(addresses_);
      for (size_t i = 0; i < addresses_.size(); ++i) {
        if (held.count(addresses_[i]) == 0) result_.missing.push_back(i + 1);
      }
      const size_t end = result_.missing.empty() ? addresses_.size() : result_.missing.front() - 1;
      inBook.assign(addresses_.begin(), addresses_.begin() + static_cast<long>(end));
      if (book_.format == BookFormat::kEpub) {
        WriteEpub(inBook);
      } else {
        std::string text;
        store_->AppendNovelText(inBook, &text);
        WriteTextBook(book_.path, bookTarget_, TextFileBytes(std::move(text), book_.format));
      }
      if (book_.format != BookFormat::kTxt) {
        const size_t lossy = store_->LossyCount(inBook);
        if (lossy > 0) {
          result_.notes.push_back(
              std::to_string(lossy) + " chapters were stored by an earlier Pagewick in GBK only, "
              "so characters GBK lacks show as \"?\" in them; run again with --fresh to fetch "
              "every character");
        }
      }
    } catch (const Failure& failure) {
      Fail(UpdateOutcome::kWriteFailed, Shown(failure.message()));
      return;
    }
    result_.output = book_.path;
    result_.written = inBook.size();
    size_t fetchedInBook = 0;
    for (const std::string& address : inBook) fetchedInBook += fetchedNow_.count(address);
    result_.fromStore = inBook.size() - fetchedInBook;
    if (!complete_) {
      result_.outcome = UpdateOutcome::kInterrupted;
    } else if (!result_.failed.empty() || !result_.missing.empty()) {
      result_.outcome = UpdateOutcome::kSomeFailed;
    }
  }

  // Raises Failure.
  void WriteEpub(const std::vector<std::string>& inBook) {
    EpubMetadata metadata;
    metadata.title = LosslessGbkToGbk(rules_.site.novelName);
    metadata.identifier = EpubIdentifierFor(rules_.site.listAddress);
    metadata.modified = std::time(nullptr);
    EpubWriter writer(book_.path, std::move(metadata));
    store_->ForEach(inBook, [&](const StoredChapter& chapter) {
      writer.AddChapter(LosslessGbkToGbk(chapter.title), LosslessGbkToGbk(chapter.body));
    });
    writer.Finish();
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
  std::vector<std::string> addresses_;
  std::unordered_map<std::string, size_t> placeOf_;  // first place of each address
  std::string shaping_;
  std::vector<std::string> stale_;
  std::vector<std::string> wanted_;
  std::unordered_set<std::string> fetchedNow_;
  bool complete_ = true;
};

}  // namespace

std::string PlaceRanges(const std::vector<size_t>& places) {
  std::string text;
  for (size_t i = 0; i < places.size();) {
    size_t j = i;
    while (j + 1 < places.size() && places[j + 1] == places[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(places[i]);
    if (j > i) text += "-" + std::to_string(places[j]);
    i = j + 1;
  }
  return text;
}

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
    result.error = Shown(failure.message());
    listener.Done(result);
    return result;
  }
  return UpdateSerial(rules, request, book, *session, listener, cancel);
}

}  // namespace pagewick
