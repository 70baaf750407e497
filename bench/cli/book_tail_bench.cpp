// How long a download's book takes once the last page is in: pagewick-cli
// -j 8 downloads 2,000 chapters of about 25 KB from a loopback nginx, in
// each book format, and the bench prints the run's time, the moment the
// server sent its last chapter page (from nginx's log) and the time from
// there until the process had ended, the book written. Every figure is the
// median of the rounds; a run that failed, or whose txt book is not the
// expected one byte for byte, shows as -1. With --before, an older
// pagewick-cli runs the same downloads, its rounds taking turns with this
// build's, and each format gets a row for both.
//
// Usage: book_tail_bench [rounds] [--before BIN]   (rounds 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_run.h"
#include "settings/ini_file.h"
#include "settings/site_rules.h"
#include "support/nginx_server.h"
#include "support/novel_site.h"

namespace pagewick {
namespace {

constexpr int kChapters = 2000;
constexpr int kJobs = 8;

double Now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The latest moment nginx logged for a chapter page, -1 for none.
double LastChapterPage(const std::string& log) {
  std::ifstream in(log);
  double last = -1;
  double at;
  std::string target;
  while (in >> at >> target) {
    if (target.find("/book/") != std::string::npos && target.find("index") == std::string::npos) {
      last = std::max(last, at);
    }
  }
  return last;
}

struct Tail {
  double seconds = -1;  // the whole run
  double lastPage = -1;  // from the start
  double after = -1;     // from the last page to the end
};

Tail RunOnce(const std::string& program, const std::string& folder, const NginxServer& nginx,
             const std::string& format, const std::string& expected) {
  SiteRules rules = DefaultSiteRules();
  rules.novelName = "bench";
  rules.utf8 = false;
  rules.chapterPrefix = nginx.Url("/gbk");
  rules.listAddress = rules.chapterPrefix + "/book/index.html";
  IniFile file(folder + "/setup.ini");
  WriteSiteRules(file, rules);
  const std::string out = folder + "/out." + format;
  const std::string state = folder + "/state.sqlite";
  std::system(("rm -f '" + out + "' '" + state + "' '" + state + "-wal' '" + state + "-shm'").c_str());
  // nginx keeps writing to the file it opened; truncating it in place
  // empties that very file.
  std::ofstream(nginx.AccessLogPath(), std::ios::trunc).close();
  const double start = Now();
  const ChildRun run = RunChild({program, "download", "--rules", file.path(), "-o", out,
                                 "--format", format, "-j", std::to_string(kJobs), "--quiet",
                                 "--state", state},
                                /*quiet=*/true);
  const double end = Now();
  Tail tail;
  if (run.exitCode != 0 || (format == "txt" && ReadAll(out) != expected)) return tail;
  const double last = LastChapterPage(nginx.AccessLogPath());
  if (last < 0) return tail;
  tail.seconds = end - start;
  tail.lastPage = last - start;
  tail.after = end - last;
  return tail;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  int rounds = 5;
  std::string before;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else if (arg == "--help") {
      std::printf("Usage: book_tail_bench [rounds] [--before BIN]\n");
      return 0;
    } else {
      rounds = std::max(1, std::atoi(arg.c_str()));
    }
  }
  struct Program {
    std::string label;
    std::string path;
  };
  std::vector<Program> programs;
  if (!before.empty()) programs.push_back({"before", before});
  programs.push_back({before.empty() ? "" : "now", PAGEWICK_CLI_PATH});
  const std::string folder = MakeBenchFolder();
  const NovelSite site = MakeNovelSite(kChapters, 1, RealPageShape());
  site.WriteTo(folder);
  const std::string expected = site.ExpectedNovel();
  {
    NginxServer nginx = NginxServer::StartLogging(folder);
    std::printf("pagewick-cli -j %d, %d x 25 KB GBK pages from a loopback nginx (medians of %d)\n",
                kJobs, kChapters, rounds);
    std::printf("  %-10s %-7s %10s %16s %18s\n", "format", "", "run (s)", "last page at (s)",
                "after it (s)");
    for (const std::string& format : std::vector<std::string>{"txt", "txt-utf8", "epub"}) {
      std::vector<std::vector<double>> seconds(programs.size()), last(programs.size()),
          after(programs.size());
      for (int round = 0; round < rounds; ++round) {
        for (size_t p = 0; p < programs.size(); ++p) {
          const Tail tail = RunOnce(programs[p].path, folder, nginx, format, expected);
          seconds[p].push_back(tail.seconds);
          last[p].push_back(tail.lastPage);
          after[p].push_back(tail.after);
        }
      }
      for (size_t p = 0; p < programs.size(); ++p) {
        std::printf("  %-10s %-7s %10.3f %16.3f %18.3f\n", format.c_str(),
                    programs[p].label.c_str(), Median(seconds[p]), Median(last[p]),
                    Median(after[p]));
      }
    }
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
