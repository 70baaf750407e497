// cli_bench on pages of a real site's size: 2,000 chapters of about 25 KB
// of GBK each. Prints, side by side in one run,
//  - a loopback nginx answering at once: pagewick-cli -j 8 next to
//    `xargs -P8 curl` fetching the same pages (eight curl processes, each
//    over one kept-alive connection), wall time and CPU (user + sys) per page;
//  - the site that answers every page after 20 ms, with the small pages of
//    cli_bench and with these: pagewick-cli -j 8 next to the same eight curl
//    processes and the ideal (chapters x 20 ms / 8), and below them where
//    each one's time went, from the site's own times of every request.
// Every figure is the median of the rounds; a run whose book is not the
// expected one byte for byte is shown as -1. With --before, a second
// pagewick-cli (an earlier build) is measured in the same rounds.
//
// Usage: real_pages_bench [rounds] [--before <pagewick-cli>] [--fast-only | --delayed-only]
//   (rounds 5; --fast-only leaves out the two 20 ms sites, --delayed-only
//   the loopback nginx)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_run.h"
#include "delayed_site.h"
#include "request_times.h"
#include "settings/ini_file.h"
#include "settings/site_rules.h"
#include "support/nginx_server.h"
#include "support/novel_site.h"


namespace pagewick {
namespace {


constexpr int kChapters = 2000;
constexpr int kJobs = 8;
constexpr int kDelayMs = 20;

// A run that failed shows as -1 seconds.
ChildRun Run(std::vector<std::string> args) {
  ChildRun run = RunChild(std::move(args), /*quiet=*/true);
  if (run.exitCode != 0) run.seconds = -1;
  return run;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One site to measure: its address prefix, the pages' list and the book a
// download must give.
struct Site {
  std::string prefix;  // "http://127.0.0.1:<port>/gbk"
  std::string urls;    // a file of the chapter addresses, one a line
  const std::string* expected;
};

ChildRun RunPagewick(const std::string& program, const std::string& folder, const Site& site) {
  SiteRules rules = DefaultSiteRules();
  rules.novelName = "bench";
  rules.utf8 = false;
  rules.chapterPrefix = site.prefix;
  rules.listAddress = site.prefix + "/book/index.html";
  IniFile file(folder + "/setup.ini");
  WriteSiteRules(file, rules);
  const std::string out = folder + "/out.txt";
  const std::string state = folder + "/state.sqlite";
  std::system(("rm -f '" + out + "' '" + state + "' '" + state + "-wal' '" + state + "-shm'").c_str());
  ChildRun run = Run({program, "download", "--rules", file.path(), "-o", out, "-j",
                          std::to_string(kJobs), "--quiet", "--state", state});
  if (ReadAll(out) != *site.expected) run.seconds = -1;
  return run;
}

ChildRun RunCurls(const Site& site) {
  return Run({"sh", "-c", "xargs -P " + std::to_string(kJobs) + " -n " +
                                   std::to_string(kChapters / kJobs) + " curl -s -f < '" +
                                   site.urls + "' > /dev/null"});
}

std::string WriteUrls(const std::string& folder, const NovelSite& novel, const std::string& prefix,
                      const std::string& name) {
  const std::string path = folder + "/" + name;
  std::ofstream urls(path);
  for (const NovelChapter& chapter : novel.chapters) urls << prefix << chapter.path << "\n";
  return path;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

struct Series {
  std::vector<double> seconds, cpu;
  std::vector<RunBreakdown> pieces;
  // `times`, when not empty, is the site's file of request times, holding
  // this run's requests only.
  void Add(const ChildRun& f, int pages, const std::string& times = "") {
    seconds.push_back(f.seconds);
    cpu.push_back(f.cpuSeconds / pages * 1e6);
    if (!times.empty()) pieces.push_back(BreakDown(times, f.started, f.ended, kJobs));
  }
  double Seconds() const { return Median(seconds); }
  double CpuMicros() const { return Median(cpu); }
};

struct Program {
  std::string label;
  std::string path;
};

// Each round runs every program, then the curls, so that a machine's
// changing load falls on all of them alike. `times`, when not empty, is the
// site's file of request times, emptied before every run.
void Measure(const std::string& folder, const std::vector<Program>& programs, int rounds,
             const Site& site, std::vector<Series>* pagewick, Series* curl,
             const std::string& times = "") {
  auto fresh = [&] {
    if (!times.empty()) std::ofstream(times, std::ios::trunc);
  };
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < programs.size(); ++i) {
      fresh();
      (*pagewick)[i].Add(RunPagewick(programs[i].path, folder, site), kChapters + 1, times);
    }
    fresh();
    curl->Add(RunCurls(site), kChapters, times);
  }
}

void Fast(const std::string& folder, const std::vector<Program>& programs, int rounds,
          const NovelSite& novel, const std::string& expected) {
  NginxServer nginx = NginxServer::Start(folder);
  const Site site{nginx.Url("/gbk"), WriteUrls(folder, novel, nginx.Url("/gbk"), "nginx-urls"),
                  &expected};
  std::vector<Series> pagewick(programs.size());
  Series curl;
  Measure(folder, programs, rounds, site, &pagewick, &curl);
  double pageBytes = 0;
  for (const NovelChapter& chapter : novel.chapters) pageBytes += chapter.page.size();
  std::printf("loopback nginx, no delay, %d x %.1f KB GBK pages, -j %d (medians of %d)\n",
              kChapters, pageBytes / kChapters / 1000, kJobs, rounds);
  std::printf("  %-28s %8s %8s %12s %8s\n", "", "seconds", "vs curl", "CPU/page us", "vs curl");
  for (size_t i = 0; i < programs.size(); ++i) {
    std::printf("  %-28s %8.3f %8.2f %12.0f %8.2f\n", programs[i].label.c_str(),
                pagewick[i].Seconds(), pagewick[i].Seconds() / curl.Seconds(),
                pagewick[i].CpuMicros(), pagewick[i].CpuMicros() / curl.CpuMicros());
  }
  std::printf("  %-28s %8.3f %8.2f %12.0f %8.2f\n", "xargs -P8 curl", curl.Seconds(), 1.0,
              curl.CpuMicros(), 1.0);
  std::printf("  (targets: <= 3.0x curl's time, <= 1.6x its CPU per page)\n");
}

void Delayed(const std::string& folder, const std::vector<Program>& programs, int rounds,
             const NovelSite& novel, const std::string& expected, const char* what) {
  const std::string times = folder + "/request-times";
  DelayedSite server(folder, kDelayMs, "", times);
  const Site site{server.Url("/gbk"), WriteUrls(folder, novel, server.Url("/gbk"), "slow-urls"),
                  &expected};
  std::vector<Series> pagewick(programs.size());
  Series curl;
  Measure(folder, programs, rounds, site, &pagewick, &curl, times);
  const double ideal = kChapters * kDelayMs / 1000.0 / kJobs;
  std::printf("every page after %d ms, %s, -j %d (medians of %d)\n", kDelayMs, what, kJobs, rounds);
  std::printf("  %-28s %8s %8s %9s\n", "", "seconds", "vs ideal", "vs curls");
  for (size_t i = 0; i < programs.size(); ++i) {
    std::printf("  %-28s %8.2f %8.2f %9.2f\n", programs[i].label.c_str(), pagewick[i].Seconds(),
                pagewick[i].Seconds() / ideal, pagewick[i].Seconds() / curl.Seconds());
  }
  std::printf("  %-28s %8.2f %8.2f %9.2f\n", "eight curl processes", curl.Seconds(),
              curl.Seconds() / ideal, 1.0);
  std::printf("  %-28s %8.2f %8.2f\n", "ideal (x 20 ms / 8)", ideal, 1.0);
  std::printf("  (target: pagewick-cli <= 1.0x the eight curls)\n");
  PrintBreakdownHead(kJobs);
  for (size_t i = 0; i < programs.size(); ++i) {
    PrintBreakdown(programs[i].label.c_str(), MedianBreakdown(pagewick[i].pieces));
  }
  PrintBreakdown("eight curl processes", MedianBreakdown(curl.pieces));
  PrintBreakdownKey(kJobs);
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  int rounds = 5;
  bool fastOnly = false, delayedOnly = false;
  std::vector<Program> programs = {{"pagewick-cli", PAGEWICK_CLI_PATH}};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fast-only") == 0) {
      fastOnly = true;
    } else if (std::strcmp(argv[i], "--delayed-only") == 0) {
      delayedOnly = true;
    } else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
      programs.insert(programs.begin(), {"pagewick-cli (before)", argv[++i]});
      programs.back().label = "pagewick-cli (this build)";
    } else {
      rounds = std::max(1, std::atoi(argv[i]));
    }
  }
  const std::string real = MakeBenchFolder();
  const NovelSite realSite = MakeNovelSite(kChapters, 1, RealPageShape());
  realSite.WriteTo(real);
  const std::string realBook = realSite.ExpectedNovel();
  const std::string small = MakeBenchFolder();
  const NovelSite smallSite = MakeNovelSite(kChapters);
  smallSite.WriteTo(small);
  const std::string smallBook = smallSite.ExpectedNovel();

  if (!delayedOnly) Fast(real, programs, rounds, realSite, realBook);
  if (!fastOnly) {
    Delayed(small, programs, rounds, smallSite, smallBook, "0.7 KB pages");
    Delayed(real, programs, rounds, realSite, realBook, "25 KB pages");
  }
  std::system(("rm -rf '" + real + "' '" + small + "'").c_str());
  return 0;
}
