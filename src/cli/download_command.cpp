#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "book/book_layout.h"
#include "cli/chapter_collector.h"
#include "cli/commands.h"
#include "cli/novel_text.h"
#include "cli/output_file.h"
#include "cli/page_follower.h"
#include "cli/run_reporter.h"
#include "cli/site_session.h"
#include "cli/stored_rules.h"
#include "rules/chapter.h"
#include "rules/chapter_link_scanner.h"
#include "store/chapter_store.h"
#include "book/epub_writer.h"
#include "rules/markers.h"

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;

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
  metadata.title = LosslessGbkToUtf8(rules.novelName);
  metadata.identifier = EpubIdentifierFor(rules.listAddress);
  metadata.modified = std::time(nullptr);
  EpubWriter book(path, std::move(metadata));
  store.ForEach(urls, [&](const StoredChapter& chapter) {
    std::vector<std::string> paragraphs = BookParagraphs(chapter.body);
    for (std::string& paragraph : paragraphs) paragraph = LosslessGbkToUtf8(paragraph);
    book.AddChapter(LosslessGbkToUtf8(chapter.title), paragraphs);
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
