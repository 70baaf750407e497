// Prints, side by side, what following a serial costs pagewick-cli on a
// loopback site that answers every page after 20 ms:
//  - update: a 5,000-chapter novel already in the store whose list grew by
//    10 chapters: pages fetched (target: the list page + 10) and the time,
//    next to curl fetching those same pages alone (target: at most 2x);
//  - resume: a run killed (SIGKILL) at 50 % and run again: pages fetched in
//    all (target: at most chapters + -j) and the time of both runs, next to
//    one uninterrupted run.
//  - follow: the same novel in a library, its list grown by the same new
//    chapters, updated (`pagewick-cli update`) from the same library as
//    before each round: a plain update, and one where the site renamed
//    every chapter address, so the store follows each stored chapter to
//    its new address (target: at most 1.10x the plain update, the same
//    pages fetched). Medians over the rounds, the two taken in turn.
// Every output is compared with the expected novel; a wrong one shows as -1.
//
// Usage: follow_bench [chapters] [new chapters] [rounds] [follow]
// (defaults 5000, 10, 11; "follow" runs the last part only)
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "delayed_site.h"
#include "support/novel_site.h"
#include "settings/ini_file.h"
#include "settings/site_rules.h"

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDelayMs = 20;
constexpr int kJobs = 8;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Lines of the request log since *seen.
size_t RequestsSince(const std::string& log, size_t* seen) {
  const std::string text = Read(log);
  size_t count = 0;
  for (size_t i = *seen; i < text.size(); ++i) count += text[i] == '\n';
  *seen = text.size();
  return count;
}

// Runs `args`; when `killAfter` > 0, kills the child with SIGKILL once it
// has reported that many chapters (its --json events on stdout). Returns
// the exit code, -9 for a kill. `cpuSeconds`, when given, receives the
// child's user and system time: unlike the wall time, not stretched by
// other work on a busy machine. `quiet` sends the child's stderr to
// /dev/null.
int Run(std::vector<std::string> args, size_t killAfter = 0, double* cpuSeconds = nullptr,
        bool quiet = false) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string seen;
  size_t chapters = 0;
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<size_t>(n));
    for (size_t at; (at = seen.find("\"event\":\"chapter\"")) != std::string::npos;) {
      ++chapters;
      seen.erase(0, at + 1);
    }
    if (seen.size() > 64) seen.erase(0, seen.size() - 64);
    if (killAfter > 0 && chapters >= killAfter) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (cpuSeconds != nullptr) {
    *cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Bench {
 public:
  Bench(const std::string& folder, const DelayedSite& site, const std::string& log)
      : folder_(folder), site_(site), log_(log) {
    SiteRules rules = DefaultSiteRules();
    rules.novelName = "bench";
    rules.utf8 = false;
    rules.chapterPrefix = site.Url("/gbk");
    rules.listAddress = site.Url("/gbk/book/index.html");
    IniFile file(folder + "/setup.ini");
    WriteSiteRules(file, rules);
  }

  std::vector<std::string> Download(const std::string& state) const {
    return {PAGEWICK_CLI_PATH, "download", "--rules", folder_ + "/setup.ini", "-o",
            folder_ + "/out.txt", "-j", std::to_string(kJobs), "--state", state, "--json"};
  }
  void ServeList(const NovelSite& novel) const {
    Write(folder_ + "/gbk/book/index.html", novel.list_page);
  }
  bool OutputIs(const std::string& expected) const { return Read(folder_ + "/out.txt") == expected; }
  size_t Requests() { return RequestsSince(log_, &seen_); }
  void ClearState(const std::string& state) const {
    std::system(("rm -f '" + state + "' '" + state + "-wal' '" + state + "-shm'").c_str());
  }

 private:
  std::string folder_;
  const DelayedSite& site_;
  std::string log_;
  size_t seen_ = 0;
};

// curl alone: the list page, then `paths` with -j parallel transfers.
double CurlAlone(const std::string& folder, const DelayedSite& site,
                 const std::vector<std::string>& paths) {
  const std::string config = folder + "/curl.conf";
  std::ofstream curl(config);
  curl << "silent\nfail\n";
  for (const std::string& path : paths) {
    curl << "url = \"" << site.Url("/gbk" + path) << "\"\noutput = \"/dev/null\"\n";
  }
  curl.close();
  const auto start = Clock::now();
  if (Run({"curl", "-s", "-o", "/dev/null", site.Url("/gbk/book/index.html")}) != 0) return -1;
  if (Run({"curl", "-s", "--no-progress-meter", "-Z", "--parallel-max", std::to_string(kJobs), "-K", config}) != 0) return -1;
  return Since(start);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

void Sh(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

// The novel `grown` in a library under `folder`/home, first updated with
// the list of `before`; then `rounds` times, each from a copy of that
// library, a plain update and one whose list names every chapter at a new
// address. Prints the medians of both and their ratio.
void FollowRenamed(const std::string& folder, const DelayedSite& site, const std::string& log,
                   const NovelSite& before, const NovelSite& grown, int rounds) {
  const std::string home = folder + "/home";
  const std::string saved = folder + "/home.saved";
  Sh("mkdir -p '" + home + "'");
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
    ::setenv(name, (home + (std::string(name) == "HOME" ? "" : "/" + std::string(name))).c_str(), 1);
  }
  SiteRules rules = DefaultSiteRules();
  rules.novelName = "follow";
  rules.utf8 = false;
  rules.chapterPrefix = site.Url("/gbk");
  rules.listAddress = site.Url("/gbk/book/index.html");
  const std::string ini = folder + "/library.ini";
  {
    IniFile file(ini);
    WriteSiteRules(file, rules);
  }
  const std::string list = folder + "/gbk/book/index.html";
  const std::string book = home + "/follow.txt";
  // The renamed site: every chapter at /renamed/N.html, the same pages.
  std::string renamedList = grown.list_page;
  for (size_t at = 0; (at = renamedList.find("href=\"/book/", at)) != std::string::npos;) {
    renamedList.replace(at, 12, "href=\"/renamed/");
  }
  Sh("mkdir -p '" + folder + "/gbk/renamed' && cp '" + folder + "/gbk/book/'*.html '" + folder +
     "/gbk/renamed/' && rm '" + folder + "/gbk/renamed/index.html'");

  Write(list, before.list_page);
  const std::string cli = PAGEWICK_CLI_PATH;
  const bool added = Run({cli, "add", "--rules", ini, "-j", std::to_string(kJobs), "--delay", "0",
                          "-o", book}, 0, nullptr, true) == 0 &&
                     Run({cli, "update", "--quiet"}, 0, nullptr, true) == 0 &&
                     Read(book) == before.ExpectedNovel();
  Sh("rm -rf '" + saved + "' && cp -a '" + home + "' '" + saved + "'");
  size_t seen = 0;
  RequestsSince(log, &seen);
  std::vector<double> plain, renamed, plainCpu, renamedCpu;
  size_t plainPages = 0, renamedPages = 0;
  bool right = added;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool rename = (turn == 0) == (round % 2 == 0);
      Sh("rm -rf '" + home + "' && cp -a '" + saved + "' '" + home + "'");
      Write(list, rename ? renamedList : grown.list_page);
      RequestsSince(log, &seen);
      const auto start = Clock::now();
      double cpu = 0;
      const int code = Run({cli, "update", "--quiet"}, 0, &cpu, true);
      const double seconds = Since(start);
      right = right && code == 0 && Read(book) == grown.ExpectedNovel();
      (rename ? renamed : plain).push_back(seconds);
      (rename ? renamedCpu : plainCpu).push_back(cpu);
      (rename ? renamedPages : plainPages) = RequestsSince(log, &seen);
    }
  }
  const double plainMedian = Median(plain), renamedMedian = Median(renamed);
  const double plainCpuMedian = Median(plainCpu), renamedCpuMedian = Median(renamedCpu);
  std::printf("follow renamed addresses: %zu chapters in a library, %zu new, %d rounds\n",
              before.chapters.size(), grown.chapters.size() - before.chapters.size(), rounds);
  std::printf("  %-34s %12s %12s\n", "", "plain", "renamed");
  std::printf("  %-34s %12zu %12zu\n", "pages fetched (last round)", plainPages, renamedPages);
  std::printf("  %-34s %12zu %12zu\n", "target (list + new)",
              1 + grown.chapters.size() - before.chapters.size(),
              1 + grown.chapters.size() - before.chapters.size());
  std::printf("  %-34s %12.3f %12.3f\n", "median seconds", right ? plainMedian : -1,
              right ? renamedMedian : -1);
  std::printf("  %-34s %12s %12.3f\n", "ratio (target <= 1.10)", "",
              right ? renamedMedian / plainMedian : -1);
  std::printf("  %-34s %12.3f %12.3f\n", "median CPU seconds (user + system)",
              right ? plainCpuMedian : -1, right ? renamedCpuMedian : -1);
  std::printf("  %-34s %12s %12.3f\n", "CPU ratio (target <= 1.10)", "",
              right ? renamedCpuMedian / plainCpuMedian : -1);
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  const int chapters = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int added = argc > 2 ? std::atoi(argv[2]) : 10;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
  const bool followOnly = argc > 4 && std::string(argv[4]) == "follow";
  char pattern[] = "/tmp/pagewick-follow-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const NovelSite grown = MakeNovelSite(chapters + added, 6);
  const NovelSite before = MakeNovelSite(chapters, 6);  // the same chapters, fewer
  grown.WriteTo(folder);
  const std::string log = folder + "/requests.log";
  DelayedSite site(folder, kDelayMs, log);
  Bench bench(folder, site, log);
  std::printf("%d chapters, every page answered after %d ms, -j %d\n", chapters, kDelayMs, kJobs);

  if (followOnly) {
    FollowRenamed(folder, site, log, before, grown, rounds);
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
  }
  // Update: the store holds every chapter of the shorter list.
  const std::string updateState = folder + "/update.sqlite";
  bench.ServeList(before);
  const auto firstStart = Clock::now();
  const int first = Run(bench.Download(updateState));
  const double firstSeconds = Since(firstStart);
  const bool firstRight = first == 0 && bench.OutputIs(before.ExpectedNovel());
  bench.Requests();
  bench.ServeList(grown);
  const auto updateStart = Clock::now();
  const int update = Run(bench.Download(updateState));
  const double updateSeconds = Since(updateStart);
  const bool updateRight = update == 0 && bench.OutputIs(grown.ExpectedNovel());
  const size_t updatePages = bench.Requests();
  std::vector<std::string> newPaths;
  for (int n = chapters; n < chapters + added; ++n) newPaths.push_back(grown.chapters[n].path);
  const double alone = CurlAlone(folder, site, newPaths);
  bench.Requests();

  // Resume: killed at 50 %, run again, next to one uninterrupted run.
  const std::string resumeState = folder + "/resume.sqlite";
  const auto killedStart = Clock::now();
  const int killed = Run(bench.Download(resumeState), (chapters + added) / 2);
  const double killedSeconds = Since(killedStart);
  const auto resumeStart = Clock::now();
  const int resumed = Run(bench.Download(resumeState));
  const double resumeSeconds = Since(resumeStart);
  const bool resumeRight = killed == -SIGKILL && resumed == 0 && bench.OutputIs(grown.ExpectedNovel());
  const size_t resumeChapterPages = bench.Requests() - 2;  // the list page twice
  const std::string wholeState = folder + "/whole.sqlite";
  const auto wholeStart = Clock::now();
  const int whole = Run(bench.Download(wholeState));
  const double wholeSeconds = Since(wholeStart);
  const bool wholeRight = whole == 0 && bench.OutputIs(grown.ExpectedNovel());

  std::printf("  %-34s %12s %12s\n", "", "update", "resume");
  std::printf("  %-34s %12d %12d\n", "chapters in the list", chapters + added, chapters + added);
  std::printf("  %-34s %12zu %12zu\n", "pages fetched (resume: chapters)", updatePages,
              resumeChapterPages);
  std::printf("  %-34s %12d %12d\n", "target (list + new / chapters + -j)", 1 + added,
              chapters + added + kJobs);
  std::printf("  %-34s %12.3f %12.3f\n", "seconds (resume: both runs)", updateRight ? updateSeconds : -1,
              resumeRight ? killedSeconds + resumeSeconds : -1);
  std::printf("  %-34s %12.3f %12.3f\n", "baseline seconds", alone, wholeRight ? wholeSeconds : -1);
  std::printf("  %-34s %12.2f %12.2f\n", "ratio", updateSeconds / alone,
              (killedSeconds + resumeSeconds) / wholeSeconds);
  std::printf("  update baseline: curl alone fetching the list page and the %d new pages (target "
              "ratio <= 2)\n", added);
  std::printf("  resume baseline: one uninterrupted run with an empty store; the first run of "
              "the update took %.3f s%s\n", firstSeconds, firstRight ? "" : " (wrong output)");
  FollowRenamed(folder, site, log, before, grown, rounds);
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
