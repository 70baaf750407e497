#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/failure.h"
#include "cli/commands.h"
#include "cli/novel_text.h"
#include "cli/output_file.h"
#include "cli/page_follower.h"
#include "cli/run_reporter.h"
#include "cli/site_session.h"
#include "cli/stored_rules.h"
#include "download/chapter.h"
#include "download/chapter_link_scanner.h"
#include "download/chapter_store.h"
#include "download/epub_writer.h"
#include "download/paged_chapter.h"
#include "rules/markers.h"

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;

// Title and body of a chapter made of `pages` (texts of one form): the
// title of the first page, the bodies of all joined.
ChapterText CutPages(const std::vector<std::string>& pages, const SiteRules& rules) {
  ChapterText text = CutChapter(pages.front(), rules);
  if (pages.size() > 1) {
    text.body = JoinedChapterBody(pages, rules.bodyStart, rules.bodyEnd, rules.lineBreak);
  }
  return text;
}

// "1-3, 7, 9-12" for places in ascending order.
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

// Turns pages into chapters of the store, one transaction each, as soon as
// they arrive, whatever their order, so a run killed at any moment has lost
// at most the pages in flight. A chapter over several pages waits for its
// further pages, which FollowPending() fetches in waves: one page more of
// every unfinished chapter per wave, all of a wave at once. The user hears
// of the chapters in list order.
class ChapterCollector : public DownloadListener {
 public:
  // `urls` are the chapters to fetch, `places` their 1-based places in
  // `list`.
  ChapterCollector(const CliOptions& options, const SiteRules& rules, const PagingRules& paging,
                   const std::vector<std::string>& list, const std::vector<std::string>& urls,
                   const std::vector<size_t>& places, ChapterStore& store, RunReporter& reporter,
                   RunSummary& summary)
      : options_(options), rules_(rules), paging_(paging), list_(list), urls_(urls),
        places_(places), store_(store), reporter_(reporter), summary_(summary) {}

  void OnPage(size_t index, PageResult result) override {
    if (!result.ok) {
      Fail(index, result.failure);
      return;
    }
    std::vector<std::string> pages = {ReadPage(result)};
    result = PageResult();
    if (!paging_.chapter.enabled()) {
      Store(index, std::move(pages));
      return;
    }
    // The next chapter's address and the list's end a chain that would run
    // into them.
    std::vector<std::string> stops = {rules_.listAddress};
    if (places_[index] < list_.size()) stops.push_back(list_[places_[index]]);
    Pending pending{PageChain(urls_[index], std::move(stops)), std::move(pages)};
    if (Follow(pending)) {
      Store(index, std::move(pending.pages));
    } else {
      pending_.emplace(index, std::move(pending));
    }
  }

  void OnRetry(size_t index, int attempt, std::chrono::milliseconds wait,
               const std::string& reason) override {
    reporter_.Retry(places_[index], Shown(urls_[index]), attempt, wait, reason);
  }

  // Fetches the further pages of the chapters that have them. Returns false
  // when `cancel` ended it (unfinished chapters are dropped).
  bool FollowPending(CurlClient& client, const std::atomic<bool>& cancel) {
    while (!pending_.empty()) {
      Wave wave(*this);
      for (const auto& [index, pending] : pending_) {
        wave.indexes.push_back(index);
        wave.urls.push_back(pending.chain.wanted());
      }
      DownloadPolicy policy = options_.policy;
      policy.inListOrder = false;
      if (!DownloadPages(wave.urls, policy, client, wave, cancel)) return false;
    }
    return true;
  }

  // The addresses stored by this run.
  const std::unordered_set<std::string>& fetched() const { return fetched_; }

  // Reports the chapters still held back behind an unfinished one.
  void ReportTheRest() { Report(true); }

 private:
  // What became of a chapter, held until every chapter before it is told.
  struct Outcome {
    bool ok = false;
    std::string text;  // the title (UTF-8) or the reason of the failure
  };
  struct Pending {
    PageChain chain;
    std::vector<std::string> pages;
  };

  // One further page of each unfinished chapter.
  class Wave : public DownloadListener {
   public:
    explicit Wave(ChapterCollector& owner) : owner_(owner) {}
    void OnPage(size_t k, PageResult result) override {
      const size_t index = indexes[k];
      auto pending = owner_.pending_.find(index);
      if (!result.ok) {
        owner_.Fail(index, Shown(urls[k]) + ": " + result.failure);
        owner_.pending_.erase(pending);
        return;
      }
      pending->second.pages.push_back(owner_.ReadPage(result));
      if (owner_.Follow(pending->second)) {
        owner_.Store(index, std::move(pending->second.pages));
        owner_.pending_.erase(pending);
      }
    }
    void OnRetry(size_t k, int attempt, std::chrono::milliseconds wait,
                 const std::string& reason) override {
      owner_.reporter_.Retry(owner_.places_[indexes[k]], Shown(urls[k]), attempt, wait, reason);
    }
    std::vector<size_t> indexes;
    std::vector<std::string> urls;

   private:
    ChapterCollector& owner_;
  };

  std::string ReadPage(const PageResult& result) const {
    return PageText(result.body, EncodingFor(options_.encoding, rules_.utf8, result),
                    options_.format);
  }

  // Takes the last page of `pending`; true when its chain has ended.
  bool Follow(Pending& pending) const {
    return pending.chain
        .Follow(pending.pages.back(), rules_.chapterPrefix, paging_.chapter.start,
                paging_.chapter.end)
        .empty();
  }

  void Fail(size_t index, const std::string& reason) {
    outcomes_[index] = Outcome{false, reason};
    Report(false);
  }

  // Tells the outcomes in list order: those of an unbroken run from the
  // first untold chapter on, or with `all` every one held.
  void Report(bool all) {
    for (auto it = outcomes_.begin(); it != outcomes_.end() && (all || it->first == nextTold_);
         it = outcomes_.erase(it)) {
      nextTold_ = it->first + 1;
      const size_t place = places_[it->first];
      const std::string url = Shown(urls_[it->first]);
      if (it->second.ok) {
        reporter_.Chapter(place, url, it->second.text);
      } else {
        summary_.failed.push_back({place, url, it->second.text});
        reporter_.Failure(place, url, it->second.text);
      }
    }
  }

  void Store(size_t index, std::vector<std::string> pages) {
    StoredChapter chapter;
    chapter.place = static_cast<int64_t>(places_[index]);
    chapter.address = urls_[index];
    ChapterText text = CutPages(pages, rules_);
    chapter.title = std::move(text.title);
    chapter.body = std::move(text.body);
    chapter.fetchedAt = static_cast<int64_t>(std::time(nullptr));
    if (options_.keepPages) chapter.pages = std::move(pages);
    store_.Put(chapter);
    fetched_.insert(chapter.address);
    ++summary_.fetched;
    outcomes_[index] = Outcome{true, TextToUtf8(chapter.title, options_.format)};
    Report(false);
  }

  const CliOptions& options_;
  const SiteRules& rules_;
  const PagingRules& paging_;
  const std::vector<std::string>& list_;
  const std::vector<std::string>& urls_;
  const std::vector<size_t>& places_;
  ChapterStore& store_;
  RunReporter& reporter_;
  RunSummary& summary_;
  std::map<size_t, Pending> pending_;  // by index, so a wave goes in list order
  std::map<size_t, Outcome> outcomes_;
  size_t nextTold_ = 0;
  std::unordered_set<std::string> fetched_;
};

// The stored chapters of `addresses` (each once) without kept pages; with
// `recut`, chapters whose pages were kept are cut again from them under
// `rules`. Raises Failure (GBK).
std::vector<std::string> StaleChapters(ChapterStore& store, const std::vector<std::string>& addresses,
                                       const SiteRules& rules, bool recut, RunSummary& summary) {
  std::vector<std::string> stale;
  std::unordered_set<std::string> done;
  StoredChapter chapter;
  size_t recutCount = 0;
  for (const std::string& url : addresses) {
    if (!done.insert(url).second || !store.Get(url, recut, &chapter)) continue;
    if (!recut || chapter.pages.empty()) {
      stale.push_back(url);
      continue;
    }
    ChapterText text = CutPages(chapter.pages, rules);
    chapter.title = std::move(text.title);
    chapter.body = std::move(text.body);
    store.Put(chapter);
    ++recutCount;
  }
  if (recutCount > 0) {
    summary.notes.push_back("the rules that shape the text changed: " +
                            std::to_string(recutCount) +
                            " stored chapters were cut again from their kept pages");
  }
  return stale;
}

// ./<novel name>.txt, or .epub for a book.
std::string DefaultOutputFor(const CliOptions& options, const std::string& novelName) {
  std::string path = DefaultOutputPath("./", novelName);
  if (options.format == OutputFormat::kEpub) path.replace(path.size() - 4, 4, ".epub");
  return path;
}

// The book of the chapters of `urls` that the store holds, in that order.
// Appends the addresses without a chapter to *absent. Raises Failure with a
// GBK message.
void WriteEpub(ChapterStore& store, const std::vector<std::string>& urls, const SiteRules& rules,
               const std::string& path, std::vector<std::string>* absent) {
  EpubMetadata metadata;
  metadata.title = rules.novelName;
  metadata.identifier = EpubIdentifierFor(rules.listAddress);
  metadata.modified = std::time(nullptr);
  EpubWriter book(path, std::move(metadata));
  store.ForEach(urls, [&](const StoredChapter& chapter) {
    book.AddChapter(chapter.title, chapter.body);
  }, absent);
  book.Finish();
}

ReportStyle StyleOf(const CliOptions& options, std::FILE* err) {
  if (options.json) return ReportStyle::kJson;
  if (options.quiet) return ReportStyle::kQuiet;
  return ::isatty(::fileno(err)) ? ReportStyle::kProgressLine : ReportStyle::kLines;
}

}  // namespace

int RunDownload(const CliOptions& options, const std::atomic<bool>& interrupted, std::FILE* out,
                std::FILE* err) {
  const auto started = Clock::now();
  std::unique_ptr<RunReporter> reporter = MakeRunReporter(StyleOf(options, err), out, err);
  RunSummary summary;
  auto finish = [&](int code) {
    summary.exitCode = code;
    summary.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    reporter->Done(summary);
    return code;
  };

  SiteRules rules;
  PagingRules paging;
  std::string outputPath;
  std::unique_ptr<CurlClient> client;
  std::unique_ptr<ChapterStore> store;
  try {
    rules = LoadRules(options);
    paging = LoadPagingRules(options);
    outputPath = options.outputFile.empty() ? DefaultOutputFor(options, rules.novelName)
                                            : options.outputFile;
    client = std::make_unique<CurlClient>(options.http);
  } catch (const Failure& failure) {
    summary.error = failure.message();
    return finish(kExitUsage);
  }
  try {
    // Opened before anything is fetched: a second run on the same novel
    // learns at once that the novel is busy.
    const std::string statePath = options.stateFile.empty()
                                      ? DefaultChapterStorePath(rules.listAddress)
                                      : options.stateFile;
    store = std::make_unique<ChapterStore>(statePath, rules.listAddress);
  } catch (const ChapterStoreBusy& busy) {
    summary.error = Shown(busy.message());
    return finish(kExitUsage);
  } catch (const Failure& failure) {
    summary.error = Shown(failure.message());
    return finish(kExitUsage);
  }

  const std::string listUrl = rules.listAddress;
  PageResult listPage = FetchOne(*client, listUrl, options.policy, interrupted);
  if (interrupted.load()) {
    summary.interrupted = true;
    return finish(kExitInterrupted);
  }
  if (!listPage.ok) {
    summary.error = "the list page " + Shown(listUrl) + " could not be fetched: " + listPage.failure;
    return finish(kExitListFailed);
  }
  const SiteEncoding listEncoding = EncodingFor(options.encoding, rules.utf8, listPage);
  std::vector<std::string> listPages = {PageToGbk(listPage, listEncoding)};
  listPage = PageResult();
  if (paging.list.enabled()) {
    PageChain chain(listUrl, {});
    const std::string failure = FollowChain(*client, options, rules, paging.list,
                                            OutputFormat::kTxt, &chain, &listPages, interrupted);
    if (interrupted.load()) {
      summary.interrupted = true;
      return finish(kExitInterrupted);
    }
    if (!failure.empty()) {
      summary.error = "a further list page could not be fetched: " + failure;
      return finish(kExitListFailed);
    }
  }
  const std::string listRegion = JoinListRegions(listPages, rules.listStart, rules.listEnd);
  listPages.clear();

  std::vector<std::string> urls;
  try {
    ChapterLinkScanner scanner(listRegion, rules.chapterStart, rules.chapterEnd);
    std::string match;
    while (scanner.NextMatch(&match)) {
      urls.push_back(ChapterUrlFor(rules.chapterPrefix, match, rules.chapterStart, rules.chapterEnd));
    }
  } catch (const Failure& failure) {
    summary.error = Shown(failure.message());
    return finish(kExitUsage);
  }

  summary.total = urls.size();
  std::vector<std::string> wanted;
  std::vector<size_t> places;
  std::unordered_map<std::string, size_t> placeOf;
  for (size_t i = urls.size(); i-- > 0;) placeOf[urls[i]] = i + 1;
  const std::string shaping = ShapingRulesText(rules, paging, options);
  // Stored chapters with the text of earlier shaping rules (pages not kept).
  std::vector<std::string> stale;
  try {
    const std::string saved = SplitSavedRules(store->Rules(), &stale);
    if (store->ChapterCount() == 0) {
      store->SaveRules(shaping);
      stale.clear();
    } else if (saved != shaping) {
      // Every stored chapter, those of the list first.
      std::vector<std::string> stored = urls;
      for (const std::string& address : store->CurrentAddresses()) stored.push_back(address);
      for (const std::string& address : stale) stored.push_back(address);
      // Pages of another text form cannot be cut again to the same bytes.
      const bool sameForm =
          saved.rfind(std::string("form=") + TextFormName(options.format) + "\n", 0) == 0;
      stale = StaleChapters(*store, stored, rules, sameForm, summary);
      store->SaveRules(SavedRulesText(shaping, stale));
    }
    if (options.fresh) {
      store->MarkForRefetch(urls);
    } else if (options.refresh > 0) {
      store->MarkLastForRefetch(urls, options.refresh);
    }
    wanted = store->MissingFrom(urls);
    StoredChapter ignored;
    for (const std::string& url : wanted) {
      places.push_back(placeOf[url]);
      if (!store->Get(url, false, &ignored)) ++summary.fresh;
    }
  } catch (const Failure& failure) {
    summary.error = Shown(failure.message());
    return finish(kExitUsage);
  }

  reporter->Start(Shown(listUrl), urls.size());
  ChapterCollector collector(options, rules, paging, urls, wanted, places, *store, *reporter,
                             summary);
  bool complete = false;
  try {
    DownloadPolicy policy = options.policy;
    policy.inListOrder = false;
    complete = DownloadPages(wanted, policy, *client, collector, interrupted) &&
               collector.FollowPending(*client, interrupted);
    collector.ReportTheRest();
  } catch (const Failure& failure) {
    summary.error = Shown(failure.message());
    return finish(kExitUsage);
  }
  client.reset();

  if (!stale.empty()) {
    std::vector<std::string> remaining;
    std::vector<size_t> left;  // places in the list
    for (const std::string& address : stale) {
      if (collector.fetched().count(address) != 0) continue;
      remaining.push_back(address);
      const auto place = placeOf.find(address);
      if (place != placeOf.end()) left.push_back(place->second);
    }
    try {
      if (remaining.size() != stale.size()) store->SaveRules(SavedRulesText(shaping, remaining));
    } catch (const Failure& failure) {
      summary.error = Shown(failure.message());
      return finish(kExitUsage);
    }
    if (!left.empty()) {
      std::sort(left.begin(), left.end());
      summary.notes.push_back(
          "the rules that shape the text changed since " + std::to_string(left.size()) +
          " of the stored chapters were fetched, and their pages were not kept (--keep-pages): "
          "chapters " + PlaceRanges(left) + " still have the old text; run again with --fresh "
          "to fetch every chapter again, or --refresh " +
          std::to_string(urls.size() + 1 - left.front()) + " to fetch the chapters from " +
          std::to_string(left.front()) + " on");
    }
  }

  std::string text;
  try {
    std::vector<std::string> absent;
    if (options.format == OutputFormat::kEpub) {
      WriteEpub(*store, urls, rules, outputPath, &absent);
      summary.output = outputPath;
    } else {
      store->AppendNovelText(urls, &text, &absent);
    }
    summary.done = urls.size() - absent.size();
    summary.stored = summary.done - std::min(summary.done, summary.fetched);
  } catch (const Failure& failure) {
    summary.error = Shown(failure.message());
    return finish(kExitUsage);
  }
  try {
    if (options.format != OutputFormat::kEpub) {
      WriteFileAtomically(outputPath, FileBytesOf(std::move(text), options.format));
      summary.output = outputPath;
    }
  } catch (const Failure& failure) {
    summary.error = failure.message();
    return finish(kExitUsage);
  }
  if (!complete) {
    summary.interrupted = true;
    return finish(kExitInterrupted);
  }
  return finish(summary.failed.empty() ? kExitOk : kExitSomeFailed);
}

}  // namespace pagewick
