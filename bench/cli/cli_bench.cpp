// Prints how long 2,000 chapters take from a loopback site that answers
// every page after 20 ms: the window's fetcher one page after the other,
// pagewick-cli -j 1 and -j 8, and the ideal (chapters x 20 ms / 8), with
// where the time of -j 8 went by the site's own times of its requests; then,
// on the same site without delay, pagewick-cli -j 1 next to one curl process
// fetching the same pages over one kept-alive connection; then the peak
// memory of pagewick-cli for 20,000 chapters next to the file's size.
//
// Usage: cli_bench [chapters] [big chapters]   (defaults 2000 and 20000)
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "delayed_site.h"
#include "request_times.h"
#include "support/novel_site.h"
#include "base/text_codec.h"
#include "fetch/page_fetcher.h"
#include "settings/ini_file.h"
#include "settings/site_rules.h"

// Measures downloads by running each client as a child process or calling the fetcher directly,
// against a novel generated on disk and served by a DelayedSite. main builds the folder and the
// expected text once; RunCliOn and CurlKeptAlive then go through RunChild, which times the child
// and collects its peak memory, while WindowFetcher works inside this process. A time of -1 stands
// for a failed run throughout and is carried into the printed table.
extern char** environ;

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Rewritten for every run, since the addresses contain the port of the site passed in.
std::string WriteRules(const std::string& folder, const DelayedSite& site) {
  SiteRules rules = DefaultSiteRules();
  rules.novelName = "bench";
  rules.utf8 = false;
  rules.chapterPrefix = site.Url("/gbk");
  rules.listAddress = site.Url("/gbk/book/index.html");
  IniFile file(folder + "/setup.ini");
  WriteSiteRules(file, rules);
  return file.path();
}

ChildRun RunCliOn(const std::string& folder, const DelayedSite& site, int jobs,
                  const std::string& expected) {
  const std::string out = folder + "/out.txt";
  // A store of its own for every run: an earlier run's chapters would
  // otherwise be taken from it and nothing fetched.
  const std::string state = folder + "/state.sqlite";
  // SQLite can keep a write-ahead log and a shared-memory file beside the database, so they are
  // removed together with it.
  std::system(("rm -f '" + state + "' '" + state + "-wal' '" + state + "-shm'").c_str());
  ChildRun run = RunChild({PAGEWICK_CLI_PATH, "download", "--rules", WriteRules(folder, site), "-o",
                           out, "-j", std::to_string(jobs), "--quiet", "--state", state});
  std::ifstream in(out, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The output must match byte for byte; the time of a wrong or incomplete download would mean
  // nothing. Exit code and peak memory are left as measured.
  if (run.exitCode != 0 || got != expected) run.seconds = -1;
  return run;
}

// One fetcher serves all chapters, each requested after the previous one returned. Only chapter
// pages are fetched, not the list, and the first page that differs ends the run with -1.
double WindowFetcher(const NovelSite& novel, const DelayedSite& site) {
  PageFetcher fetcher;
  const auto start = Clock::now();
  for (const NovelChapter& chapter : novel.chapters) {
    if (fetcher.FetchSiteText(site.Url("/gbk" + chapter.path), 0) != chapter.page) return -1;
  }
  return Since(start);
}

double CurlKeptAlive(const std::string& folder, const NovelSite& novel, const DelayedSite& site) {
  const std::string config = folder + "/curl.conf";
  std::ofstream curl(config);
  curl << "silent\nshow-error\nfail\n";
  for (const NovelChapter& chapter : novel.chapters) {
    curl << "url = \"" << site.Url("/gbk" + chapter.path) << "\"\noutput = \"/dev/null\"\n";
  }
  // Flushes the config to disk before curl starts reading it.
  curl.close();
  const ChildRun run = RunChild({"curl", "-K", config});
  return run.exitCode == 0 ? run.seconds : -1;
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  const int chapters = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int bigChapters = argc > 2 ? std::atoi(argv[2]) : 20000;
  constexpr int kDelayMs = 20;
  const std::string folder = MakeBenchFolder();
  const NovelSite novel = MakeNovelSite(chapters);
  novel.WriteTo(folder);
  const std::string expected = novel.ExpectedNovel();

  std::printf("%d chapters, every page answered after %d ms\n", chapters, kDelayMs);
  {
    const std::string times = folder + "/request-times";
    DelayedSite site(folder, kDelayMs, "", times);
    const double window = WindowFetcher(novel, site);
    const ChildRun one = RunCliOn(folder, site, 1, expected);
    std::ofstream(times, std::ios::trunc).close();
    const ChildRun eight = RunCliOn(folder, site, 8, expected);
    const RunBreakdown pieces = BreakDown(times, eight.started, eight.ended, 8);
    const double ideal = chapters * kDelayMs / 1000.0 / 8;
    std::printf("  %-22s %8s %10s\n", "", "seconds", "vs ideal");
    std::printf("  %-22s %8.2f %10.2f\n", "window's fetcher", window, window / ideal);
    std::printf("  %-22s %8.2f %10.2f\n", "pagewick-cli -j 1", one.seconds, one.seconds / ideal);
    std::printf("  %-22s %8.2f %10.2f   (target <= 1.25)\n", "pagewick-cli -j 8", eight.seconds,
                eight.seconds / ideal);
    std::printf("  %-22s %8.2f %10.2f\n", "ideal (x 20 ms / 8)", ideal, 1.0);
    std::printf("  -j 8 is %.1fx faster than the window's fetcher (target >= 6)\n",
                window / eight.seconds);
    PrintBreakdownHead(8);
    PrintBreakdown("pagewick-cli -j 8", pieces);
    PrintBreakdownKey(8);
  }
  std::printf("the same site without delay\n");
  {
    DelayedSite site(folder, 0);
    double best = 1e9, bestCurl = 1e9;
    for (int round = 0; round < 3; ++round) {
      best = std::min(best, RunCliOn(folder, site, 1, expected).seconds);
      bestCurl = std::min(bestCurl, CurlKeptAlive(folder, novel, site));
    }
    std::printf("  pagewick-cli -j 1 %.3f s, one curl process (kept alive) %.3f s: ratio %.2f "
                "(target <= 1.0)\n", best, bestCurl, best / bestCurl);
  }
  if (bigChapters > 0) {
    const std::string bigFolder = MakeBenchFolder();
    const NovelSite big = MakeNovelSite(bigChapters, 2);
    big.WriteTo(bigFolder);
    DelayedSite site(bigFolder, 0);
    const ChildRun run = RunCliOn(bigFolder, site, 8, big.ExpectedNovel());
    const double fileMb = big.ExpectedNovel().size() / 1e6;
    std::printf("%d chapters: %.2f s, peak RSS %.1f MB, file %.1f MB (target: RSS <= 100 MB + "
                "file)\n", bigChapters, run.seconds, run.maxRssKb / 1000.0, fileMb);
    std::system(("rm -rf '" + bigFolder + "'").c_str());
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
