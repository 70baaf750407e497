// Prints, side by side, what following a library costs pagewick-cli on
// four loopback sites that answer every page after 20 ms, each site paced
// at 2 requests at once and 100 ms between two starts:
//  - update: 20 novels (5 a site) with 10 new chapters each: the pages
//    fetched (target: the 20 list pages and the 200 new chapters, nothing
//    more), the time next to the ideal set by the slowest site's pace (its
//    requests x 100 ms; target at most 1.15x) and next to updating the 20
//    novels one after another with download at the same pace (target:
//    update at least 3.5x faster), and the peak memory of update (target
//    under 150 MB);
//  - list: a library of 1,000 novels (target under 0.2 s).
// Every book is compared with the expected novel; a wrong one is named.
//
// Usage: library_bench [novels a site] [new chapters] [novels listed]
//        (defaults 5, 10 and 1000)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "delayed_site.h"
#include "library/library.h"
#include "library/site_key.h"
#include "settings/site_rules.h"
#include "support/site_novels.h"
#include "support/site_setup.h"

extern char** environ;

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSites = 4;
constexpr int kDelayMs = 20;
constexpr int kParallel = 2;
constexpr int kIntervalMs = 100;
constexpr int kFirstChapters = 10;  // in every list before the measured update

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ChildRun {
  double seconds = -1;
  long maxRssKb = 0;
  int exitCode = -1;
};

// Runs pagewick-cli with `args`, its output thrown away.
ChildRun RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), PAGEWICK_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = Clock::now();
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = Since(start);
  run.maxRssKb = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct Followed {
  std::string name;  // UTF-8
  std::string dir;
  int site;
  NovelSite novel;
  std::string setupIni;
};

class Bench {
 public:
  Bench(const std::string& folder, int perSite, int fresh) : folder_(folder), fresh_(fresh) {
    for (int s = 0; s < kSites; ++s) {
      const std::string root = folder + "/site" + std::to_string(s);
      std::system(("mkdir -p '" + root + "'").c_str());
      logs_.push_back(root + ".log");
      sites_.push_back(std::make_unique<DelayedSite>(root, kDelayMs, logs_.back()));
      seen_.push_back(0);
      for (int k = 0; k < perSite; ++k) {
        Followed f;
        f.name = "novel" + std::to_string(s) + "-" + std::to_string(k);
        f.dir = "n" + std::to_string(k);
        f.site = s;
        f.novel = MakeNovelSite(kFirstChapters + fresh, static_cast<unsigned>(s * 100 + k + 1));
        std::system(("mkdir -p '" + folder + "/rules/" + f.name + "'").c_str());
        f.setupIni = WriteSetupIni(folder + "/rules/" + f.name,
                                   SiteNovelRules(sites_[s]->Url(""), f.dir, Utf8ToGbk(f.name)));
        novels_.push_back(std::move(f));
      }
    }
  }

  const std::vector<Followed>& novels() const { return novels_; }

  void Serve(int listed) {
    for (const Followed& f : novels_) {
      ServeSiteNovel(folder_ + "/site" + std::to_string(f.site), f.dir, f.novel, listed);
    }
  }

  // Requests each site received since the last call.
  std::vector<size_t> Requests() {
    std::vector<size_t> counts;
    for (size_t s = 0; s < logs_.size(); ++s) {
      const std::string text = Read(logs_[s]);
      counts.push_back(static_cast<size_t>(
          std::count(text.begin() + static_cast<long>(std::min(seen_[s], text.size())), text.end(), '\n')));
      seen_[s] = text.size();
    }
    return counts;
  }

  // The novels whose book is not the first `listed` chapters.
  std::vector<std::string> WrongBooks(int listed, const std::string& folder) const {
    std::vector<std::string> wrong;
    for (const Followed& f : novels_) {
      if (Read(folder + "/" + f.name + ".txt") != NovelBeginning(f.novel, listed)) {
        wrong.push_back(f.name);
      }
    }
    return wrong;
  }

 private:
  std::string folder_;
  int fresh_;
  std::vector<std::unique_ptr<DelayedSite>> sites_;
  std::vector<std::string> logs_;
  std::vector<size_t> seen_;
  std::vector<Followed> novels_;
};

size_t Sum(const std::vector<size_t>& counts) {
  size_t sum = 0;
  for (size_t count : counts) sum += count;
  return sum;
}

void PrintWrong(const char* what, const std::vector<std::string>& wrong) {
  if (wrong.empty()) return;
  std::printf("  WRONG: %zu books of %s differ from the novel, e.g. %s\n", wrong.size(), what,
              wrong.front().c_str());
}

// Seconds of the fastest of three runs of `args`.
double Fastest(const std::vector<std::string>& args) {
  double best = -1;
  for (int i = 0; i < 3; ++i) {
    const ChildRun run = RunCli(args);
    if (run.exitCode != 0) return -1;
    if (best < 0 || run.seconds < best) best = run.seconds;
  }
  return best;
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  const int perSite = argc > 1 ? std::atoi(argv[1]) : 5;
  const int fresh = argc > 2 ? std::atoi(argv[2]) : 10;
  const int listedNovels = argc > 3 ? std::atoi(argv[3]) : 1000;
  char pattern[] = "/tmp/pagewick-library-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  for (const char* sub : {"/config", "/data", "/state", "/books", "/downloads"}) {
    std::system(("mkdir -p '" + folder + sub + "'").c_str());
  }
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  const std::string pace = std::to_string(kParallel);
  const std::string interval = std::to_string(kIntervalMs);

  Bench bench(folder, perSite, fresh);
  const int novels = kSites * perSite;
  std::printf("%d novels on %d loopback sites (%d a site), %d new chapters each; every page "
              "answered after %d ms; each site %d at once, %d ms between two starts\n",
              novels, kSites, perSite, fresh, kDelayMs, kParallel, kIntervalMs);

  // The library, and every novel's first chapters in its store.
  bench.Serve(kFirstChapters);
  for (const Followed& f : bench.novels()) {
    const ChildRun add = RunCli({"add", "--rules", f.setupIni, "-o",
                                 folder + "/books/" + f.name + ".txt", "-j", pace, "--delay",
                                 interval});
    if (add.exitCode != 0) {
      std::printf("add %s failed (exit %d)\n", f.name.c_str(), add.exitCode);
      return 1;
    }
  }
  if (RunCli({"update", "--quiet"}).exitCode != 0) {
    std::printf("the first update failed\n");
    return 1;
  }
  PrintWrong("the first update", bench.WrongBooks(kFirstChapters, folder + "/books"));
  // The stores as they were, for the downloads one after another.
  std::system(("cp -r '" + folder + "/state' '" + folder + "/state-before'").c_str());
  bench.Requests();

  // The measured update.
  bench.Serve(kFirstChapters + fresh);
  const ChildRun update = RunCli({"update", "--quiet"});
  const std::vector<size_t> updatePages = bench.Requests();
  const std::vector<std::string> updateWrong =
      bench.WrongBooks(kFirstChapters + fresh, folder + "/books");
  size_t slowest = *std::max_element(updatePages.begin(), updatePages.end());
  const double ideal = slowest * kIntervalMs / 1000.0;

  // The same with download, one novel after the other.
  const auto downloadStart = Clock::now();
  int downloadFailures = 0;
  Library library(DefaultLibraryPlace());
  for (const Followed& f : bench.novels()) {
    const std::optional<Novel> novel = library.Find(f.name);
    const std::string store =
        folder + "/state-before/pagewick/" + novel->store.substr(novel->store.rfind('/') + 1);
    const ChildRun run = RunCli({"download", "--rules", f.setupIni, "-o",
                                 folder + "/downloads/" + f.name + ".txt", "--state", store, "-j",
                                 pace, "--delay", interval, "--quiet"});
    downloadFailures += run.exitCode != 0;
  }
  const double downloadSeconds = Since(downloadStart);
  const size_t downloadPages = Sum(bench.Requests());
  const std::vector<std::string> downloadWrong =
      bench.WrongBooks(kFirstChapters + fresh, folder + "/downloads");

  std::printf("  %-36s %8s %7s %9s\n", "", "seconds", "pages", "vs ideal");
  std::printf("  %-36s %8.2f %7zu %9.2f   (target <= 1.15; pages: %d list + %d new)\n",
              "pagewick-cli update", update.exitCode == 0 ? update.seconds : -1,
              Sum(updatePages), update.seconds / ideal, novels, novels * fresh);
  char idealLabel[64];
  std::snprintf(idealLabel, sizeof idealLabel, "ideal (slowest site: %zu x %d ms)", slowest,
                kIntervalMs);
  std::printf("  %-36s %8.2f %7zu %9.2f\n", idealLabel, ideal, Sum(updatePages), 1.0);
  char downloadLabel[64];
  std::snprintf(downloadLabel, sizeof downloadLabel, "download x %d, one after another", novels);
  std::printf("  %-36s %8.2f %7zu %9.2f   (%d failed)\n", downloadLabel, downloadSeconds,
              downloadPages, downloadSeconds / ideal, downloadFailures);
  std::printf("  update is %.1fx faster than download one after another (target >= 3.5)\n",
              downloadSeconds / update.seconds);
  std::printf("  peak memory of update: %.1f MB (target < 150 MB)\n", update.maxRssKb / 1024.0);
  PrintWrong("update", updateWrong);
  PrintWrong("download", downloadWrong);

  // list on a large library: its own, made through the engine.
  ::setenv("XDG_DATA_HOME", (folder + "/data-large").c_str(), 1);
  {
    Library large(DefaultLibraryPlace());
    for (int i = 0; i < listedNovels; ++i) {
      Novel novel;
      novel.name = "小说" + std::to_string(i);
      novel.listAddress = "http://site" + std::to_string(i % 40) + ".example/book/" +
                          std::to_string(i) + "/";
      novel.site = SiteOf(novel.listAddress);
      novel.output = folder + "/books/" + novel.name + ".txt";
      novel.store = folder + "/state/" + std::to_string(i) + ".sqlite";
      large.Put(novel);
      novel.updated = 1700000000 + i;
      novel.listed = novel.chapters = 1000 + static_cast<size_t>(i);
      novel.newAtLastUpdate = static_cast<size_t>(i % 11);
      large.Record(novel);
    }
  }
  const double list = Fastest({"list"});
  const double listJson = Fastest({"list", "--json"});
  std::printf("list of %d novels: %.3f s, list --json %.3f s (target < 0.2 s)\n", listedNovels,
              list, listJson);
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
