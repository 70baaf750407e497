// What a download does with the pages of its chapters: cut them into
// chapters of the chapter store and tell the user.
#ifndef PAGEWICK_CLI_CHAPTER_COLLECTOR_H_
#define PAGEWICK_CLI_CHAPTER_COLLECTOR_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/cli_options.h"
#include "cli/run_reporter.h"
#include "rules/chapter.h"
#include "store/chapter_store.h"
#include "download/parallel_download.h"
#include "rules/page_chain.h"
#include "settings/paging_rules.h"
#include "settings/site_rules.h"

namespace pagewick {

// Title and body of a chapter made of `pages` (texts of one form): the
// title of the first page, the bodies of all joined (JoinedChapterBody);
// for one page exactly CutChapter. Never fails.
ChapterText CutPages(const std::vector<std::string>& pages, const SiteRules& rules);

// Turns pages into chapters of the store, one transaction each, as soon as
// they arrive, whatever their order, so a run killed at any moment has lost
// at most the pages in flight. With chapter next-page rules, a chapter
// waits for its further pages, which FollowPending() fetches in waves: one
// page more of every unfinished chapter per wave, all of a wave at once,
// each chain ending as PageChain does (the next chapter's address and the
// list's stop it). The reporter hears of the chapters, and summary.failed
// gets the failures, in list order.
class ChapterCollector : public DownloadListener {
 public:
  // `urls` are the chapters to fetch, `places` their 1-based places in
  // `list`. Every reference must outlive the collector.
  ChapterCollector(const CliOptions& options, const SiteRules& rules, const PagingRules& paging,
                   const std::vector<std::string>& list, const std::vector<std::string>& urls,
                   const std::vector<size_t>& places, ChapterStore& store, RunReporter& reporter,
                   RunSummary& summary);

  // Takes the first page of urls[index]. Raises Failure (GBK) when the
  // store cannot take the chapter.
  void OnPage(size_t index, PageResult result) override;
  void OnRetry(size_t index, int attempt, std::chrono::milliseconds wait,
               const std::string& reason) override;

  // Fetches the further pages of the chapters that have them through
  // `client`. Returns false when `cancel` ended it (unfinished chapters are
  // dropped). Raises as OnPage.
  bool FollowPending(CurlClient& client, const std::atomic<bool>& cancel);

  // Reports the chapters still held back behind an unfinished one.
  void ReportTheRest() { Report(true); }

  // The addresses stored by this run.
  const std::unordered_set<std::string>& fetched() const { return fetched_; }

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
  class Wave;

  std::string ReadPage(const PageResult& result) const;
  // Takes the last page of `pending`; true when its chain has ended.
  bool Follow(Pending& pending) const;
  void Fail(size_t index, const std::string& reason);
  // Tells the outcomes in list order: those of an unbroken run from the
  // first untold chapter on, or with `all` every one held.
  void Report(bool all);
  void Store(size_t index, std::vector<std::string> pages);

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

}  // namespace pagewick

#endif  // PAGEWICK_CLI_CHAPTER_COLLECTOR_H_
