#include <unistd.h>

#include <chrono>

#include "base/failure.h"
#include "cli/commands.h"
#include "cli/novel_text.h"
#include "cli/output_file.h"
#include "cli/run_reporter.h"
#include "cli/site_session.h"
#include "download/chapter.h"
#include "download/chapter_link_scanner.h"
#include "rules/markers.h"

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;

// Turns pages, as they come in list order, into the novel's text.
class ChapterCollector : public DownloadListener {
 public:
  ChapterCollector(const CliOptions& options, const SiteRules& rules,
                   const std::vector<std::string>& urls, RunReporter& reporter,
                   RunSummary& summary, NovelText& novel)
      : options_(options), rules_(rules), urls_(urls), reporter_(reporter),
        summary_(summary), novel_(novel) {}

  void OnPage(size_t index, PageResult result) override {
    const std::string url = Shown(urls_[index]);
    if (!result.ok) {
      summary_.failed.push_back({index + 1, url, result.failure});
      reporter_.Failure(index + 1, url, result.failure);
      return;
    }
    const SiteEncoding encoding = EncodingFor(options_.encoding, rules_.utf8, result);
    const std::string title = novel_.AppendPage(result.body, encoding, rules_);
    ++summary_.done;
    reporter_.Chapter(index + 1, url, title);
  }

  void OnRetry(size_t index, int attempt, std::chrono::milliseconds wait,
               const std::string& reason) override {
    reporter_.Retry(index + 1, Shown(urls_[index]), attempt, wait, reason);
  }

 private:
  const CliOptions& options_;
  const SiteRules& rules_;
  const std::vector<std::string>& urls_;
  RunReporter& reporter_;
  RunSummary& summary_;
  NovelText& novel_;
};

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
  std::string outputPath;
  std::unique_ptr<CurlClient> client;
  try {
    rules = LoadRules(options);
    outputPath = options.outputFile.empty() ? DefaultOutputPath("./", rules.novelName)
                                            : options.outputFile;
    client = std::make_unique<CurlClient>(options.http);
  } catch (const Failure& failure) {
    summary.error = failure.message();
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
  const std::string listRegion =
      TextBetween(PageToGbk(listPage, listEncoding), rules.listStart, rules.listEnd);
  listPage = PageResult();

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
  reporter->Start(Shown(listUrl), urls.size());
  NovelText novel(options.format);
  ChapterCollector collector(options, rules, urls, *reporter, summary, novel);
  const bool complete = DownloadPages(urls, options.policy, *client, collector, interrupted);
  client.reset();

  try {
    WriteFileAtomically(outputPath, novel.TakeFileBytes());
    summary.output = outputPath;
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
