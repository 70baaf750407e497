// Drives the real window (offscreen) through full downloads of a GBK novel
// site served by a loopback nginx, and prints the run's wall time next to
// one curl process fetching the same chapter pages with a new connection
// each, the process's peak resident memory next to the novel file's size,
// and how the run's time grows from the smaller to the larger novel.
//
//   download_bench [--hidden] [--rounds=N] [--pages=KIND[,KIND...]]
//                  [small_count [large_count]]
//   xvfb-run -a download_bench ...   (the window on a real X server)
//
// Defaults: 2000 and 5000 chapters, 3 rounds each. The window is shown, as a
// user has it; --hidden leaves it hidden, which takes the painting out of
// the run, to tell the two apart. With one count only that size is run.
// --pages: ordinary pages of about 5 KB, small ones under 1 KB, or real
// ones of about 25 KB, the chapter amid a real site's markup; several kinds
// (--pages=real,small) are measured one after the other in one run. Each
// size prints the best and the median of its rounds.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main.h"
#include "large_novel_site.h"
#include "support/nginx_server.h"

extern char** environ;

namespace pagewick {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kNovelName[] = "基准小说";

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }
double CpuSeconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Peak resident set of this process since the last ResetPeakRss, in bytes
// (VmHWM); falls back to the whole life's peak (ru_maxrss).
uint64_t PeakRss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// Lets VmHWM start again from the current resident set, so that each run's
// peak is its own (Linux 4.0 and later).
bool ResetPeakRss() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5\n"); }

Digest FileDigest(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  *exists = in.good();
  Digest digest;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    digest.Add(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
  }
  return digest;
}

struct CurlResult {
  double seconds = -1;  // -1: curl failed
  double cpu_seconds = 0;  // curl's user and system time
  long connections = 0;  // sum of curl's num_connects over the transfers
};

// One curl process fetching every address of `config`; its write-out gives
// one line per transfer with the number of connections that transfer opened.
CurlResult TimeCurl(const std::string& config, const std::string& report) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {"curl", "-K", config};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  CurlResult result;
  const auto start = Clock::now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = Seconds(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  result.seconds = seconds;
  result.cpu_seconds = CpuSeconds(usage.ru_utime) + CpuSeconds(usage.ru_stime);
  std::ifstream in(report);
  long connects = 0;
  while (in >> connects) result.connections += connects;
  return result;
}

std::string WriteCurlConfig(const fs::path& dir, const NginxServer& nginx, int chapters) {
  const std::string config = (dir / ("curl-" + std::to_string(chapters) + ".conf")).string();
  std::ofstream out(config);
  out << "silent\nshow-error\nfail\nheader = \"Connection: close\"\n"
         "write-out = \"%{num_connects}\\n\"\n";
  for (int n = 1; n <= chapters; ++n) {
    out << "url = \"" << nginx.Url("/book/" + std::to_string(n) + ".html")
        << "\"\noutput = \"/dev/null\"\n";
  }
  return config;
}

struct RunResult {
  double seconds = -1;  // -1: the run did not get going
  double user_seconds = 0;     // this process's CPU time during the run
  double system_seconds = 0;
  std::vector<double> splits;  // seconds for each fifth of the chapters
  uint64_t peak_rss = 0;
  uint64_t file_size = 0;
  bool file_ok = false;
  std::vector<std::string> reports;
};

// A fresh window in its own program folder: the four test steps, then
// 开始采集下载, timed from the click until it returns.
RunResult RunWindow(const fs::path& folder, const NginxServer& nginx, int chapters,
                    const Digest& expected, bool shown) {
  fs::create_directories(folder);
  RunResult result;
  TForm1 form(nullptr, folder.string() + "/");
  form.SetFailureSink([&result](const std::string& text) { result.reports.push_back(text); });
  if (shown) form.show();
  QApplication::processEvents();
  const QString site = QString::fromStdString(nginx.Url(""));
  form.novelIndex1->setText(site);
  form.novelList->setText(site + "/book/index-" + QString::number(chapters) + ".html");
  form.novelCodeBox->setCurrentIndex(1);
  emit form.novelCodeBox->activated(1);
  form.novelNameEdit->setText(QString::fromUtf8(kNovelName));
  for (QPushButton* step : {form.listViews, form.ChapterViews, form.ChapterView, form.bodyViews}) {
    step->click();
  }
  if (!form.startBtn->isEnabled()) return result;

  // The log holds one line per chapter after the scan line and ends with a
  // line break, so its block count tells how far the run has come. Reading
  // it from a timer costs nothing next to a chapter, and the splits show
  // whether chapters get slower as the run goes on.
  const int fifth = std::max(1, chapters / 5);
  QTimer progress;
  progress.setInterval(5);
  Clock::time_point last;
  QObject::connect(&progress, &QTimer::timeout, [&] {
    const int done = form.novelText->blockCount() - 2;
    const int next = static_cast<int>(result.splits.size()) + 1;
    if (next < 5 && done >= fifth * next) {
      const auto now = Clock::now();
      result.splits.push_back(Seconds(now - last));
      last = now;
    }
  });
  progress.start();
  ResetPeakRss();
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  last = start;
  form.startBtn->click();
  const auto end = Clock::now();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  progress.stop();
  result.seconds = Seconds(end - start);
  result.splits.push_back(Seconds(end - last));
  result.user_seconds = CpuSeconds(after.ru_utime) - CpuSeconds(before.ru_utime);
  result.system_seconds = CpuSeconds(after.ru_stime) - CpuSeconds(before.ru_stime);
  result.peak_rss = PeakRss();
  bool exists = false;
  const Digest got = FileDigest((folder / kNovelName).string() + ".txt", &exists);
  result.file_size = got.size();
  result.file_ok = exists && got == expected;
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds of curl and the window taking turns, so that both see the same
// machine; the best of each is compared, and the medians. Returns the best
// run's seconds, or -1 when something failed.
double Measure(const fs::path& dir, const NginxServer& nginx, const LargeNovelSite& site,
               int chapters, bool shown, int rounds, const char* target) {
  std::printf("\n== %d chapters (novel %.1f MB expected), best of %d rounds ==\n", chapters,
              Mb(site.expected[chapters].size()), rounds);
  const std::string config = WriteCurlConfig(dir, nginx, chapters);
  const std::string report = (dir / "curl-report.txt").string();
  RunResult best;
  double best_curl = -1;
  double best_cpu = -1;  // the window process's CPU time, least of the rounds
  double best_curl_cpu = -1;
  uint64_t peak_rss = 0;
  bool ok = true;
  std::vector<double> window_times, curl_times, ratios;
  for (int round = 1; round <= rounds; ++round) {
    const CurlResult curl = TimeCurl(config, report);
    const fs::path folder = dir / ("program-" + std::to_string(chapters) + "-" + std::to_string(round));
    const RunResult run = RunWindow(folder, nginx, chapters, site.expected[chapters], shown);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    for (const std::string& text : run.reports) std::printf("  failure report: %s\n", text.c_str());
    if (run.seconds < 0 || curl.seconds < 0) {
      std::printf("  round %d FAILED (window run %.3f s, curl %.3f s)\n", round, run.seconds,
                  curl.seconds);
      return -1;
    }
    std::printf("  round %d: window %.3f s (user %.3f s, system %.3f s; fifths", round,
                run.seconds, run.user_seconds, run.system_seconds);
    for (double split : run.splits) std::printf(" %.3f", split);
    std::printf(")  curl %.3f s (CPU %.3f s; %ld connections)\n", curl.seconds, curl.cpu_seconds,
                curl.connections);
    if (curl.connections != chapters) {
      std::printf("  curl did not open one connection per page\n");
      ok = false;
    }
    if (!run.file_ok) {
      std::printf("  novel file MISMATCH (%llu bytes, expected %llu)\n",
                  static_cast<unsigned long long>(run.file_size),
                  static_cast<unsigned long long>(site.expected[chapters].size()));
      ok = false;
    }
    window_times.push_back(run.seconds);
    curl_times.push_back(curl.seconds);
    ratios.push_back(run.seconds / curl.seconds);
    peak_rss = std::max(peak_rss, run.peak_rss);
    const double cpu = run.user_seconds + run.system_seconds;
    if (best_cpu < 0 || cpu < best_cpu) best_cpu = cpu;
    if (best_curl_cpu < 0 || curl.cpu_seconds < best_curl_cpu) best_curl_cpu = curl.cpu_seconds;
    if (best.seconds < 0 || run.seconds < best.seconds) best = run;
    if (best_curl < 0 || curl.seconds < best_curl) best_curl = curl.seconds;
  }
  std::printf("  window run          %8.3f s  (%.0f chapters/s)\n", best.seconds,
              chapters / best.seconds);
  std::printf("  curl, one process   %8.3f s  (%.0f pages/s, a new connection each)\n", best_curl,
              chapters / best_curl);
  std::printf("  ratio run/curl      %8.2f     (target %s)\n", best.seconds / best_curl, target);
  std::printf("  medians             %8.3f s window, %.3f s curl, ratio %.2f (of the rounds' "
              "ratios %.2f)\n",
              Median(window_times), Median(curl_times),
              Median(window_times) / Median(curl_times), Median(ratios));
  // On a shared machine the wall times swing with other load; CPU times
  // swing less. The window's CPU time covers all its work, curl's only the
  // client side, and nginx serves both alike.
  std::printf("  CPU time            %8.3f s window, %.3f s curl (least of the rounds)\n", best_cpu,
              best_curl_cpu);
  const double limit = 150.0 * 1024 * 1024 + 3.0 * best.file_size;
  std::printf("  peak RSS of a run   %8.1f MB  novel file %.1f MB  limit %.1f MB  %s\n",
              Mb(peak_rss), Mb(best.file_size), Mb(limit), peak_rss <= limit ? "within" : "OVER");
  std::printf("  novel file          %s (%llu bytes, expected %llu)\n", ok ? "OK" : "MISMATCH",
              static_cast<unsigned long long>(best.file_size),
              static_cast<unsigned long long>(site.expected[chapters].size()));
  return ok ? best.seconds : -1;
}

const char* PageKindName(PageKind kind) {
  switch (kind) {
    case PageKind::kReal: return "real";
    case PageKind::kSmall: return "small";
    case PageKind::kOrdinary: break;
  }
  return "ordinary";
}

int RunKind(const fs::path& dir, int small, int large, bool shown, int rounds, PageKind pages) {
  std::printf("\n### %s pages: window %s; writing a %d-chapter GBK site...\n", PageKindName(pages),
              shown ? "shown" : "hidden", large);
  const fs::path root = dir / (std::string("site-") + PageKindName(pages));
  const LargeNovelSite site = WriteLargeNovelSite(root.string(), large, {small, large}, pages);
  std::printf("  %.1f MB of chapter pages, %.1f KB per page\n", Mb(site.page_bytes),
              site.page_bytes / 1024.0 / large);

  int status = 0;
  {
    NginxServer nginx = NginxServer::Start(root.string());
    // Untimed: brings every page into the page cache and nginx up to speed.
    TimeCurl(WriteCurlConfig(dir, nginx, large), (dir / "curl-report.txt").string());
    const char* target = pages == PageKind::kReal    ? "<= 1.00"
                         : pages == PageKind::kSmall ? "<= 0.80"
                                                     : "<= 1.20, aim 1.00";
    const double small_seconds = Measure(dir, nginx, site, small, shown, rounds, target);
    const double large_seconds =
        large > small ? Measure(dir, nginx, site, large, shown, rounds, target) : -1;
    if (small_seconds < 0 || (large > small && large_seconds < 0)) status = 1;
    if (small_seconds > 0 && large_seconds > 0) {
      std::printf("\ntime(%d) / time(%d)  %8.2f     (target <= 2.70; %.2f would be linear)\n",
                  large, small, large_seconds / small_seconds, static_cast<double>(large) / small);
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}

int Run(int small, int large, bool shown, int rounds, const std::vector<PageKind>& kinds) {
  const fs::path dir =
      fs::temp_directory_path() / ("pagewick-download-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  int status = 0;
  for (PageKind kind : kinds) status |= RunKind(dir, small, large, shown, rounds, kind);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak RSS over the whole process (ru_maxrss): %.1f MB\n",
              Mb(static_cast<double>(usage.ru_maxrss) * 1024));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}

}  // namespace
}  // namespace pagewick

int main(int argc, char* argv[]) {
  // With an X server (xvfb-run -a download_bench) the window runs on it, as
  // a desktop user has it; without one, offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  bool shown = true;
  int rounds = 3;
  std::vector<int> counts;
  std::vector<pagewick::PageKind> kinds;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hidden") {
      shown = false;
    } else if (arg.rfind("--pages=", 0) == 0) {
      std::string list = arg.substr(8) + ",";
      for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1) {
        const std::string name = list.substr(at, comma - at);
        if (name == "small") {
          kinds.push_back(pagewick::PageKind::kSmall);
        } else if (name == "real") {
          kinds.push_back(pagewick::PageKind::kReal);
        } else if (name == "ordinary") {
          kinds.push_back(pagewick::PageKind::kOrdinary);
        } else {
          usage = true;
        }
      }
    } else if (arg.rfind("--", 0) == 0 && arg.rfind("--rounds=", 0) != 0) {
      usage = true;
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::atoi(arg.c_str() + 9);
    } else {
      counts.push_back(std::atoi(arg.c_str()));
    }
  }
  const int small = counts.size() > 0 ? counts[0] : 2000;
  const int large = counts.size() > 1 ? counts[1] : (counts.empty() ? 5000 : small);
  if (usage || small < 1 || large < small || rounds < 1 || counts.size() > 2) {
    std::fprintf(stderr, "usage: download_bench [--hidden] [--rounds=N] "
                         "[--pages=KIND[,KIND...]] [small_count [large_count]]\n"
                         "  KIND: ordinary, small or real\n");
    return 2;
  }
  QApplication app(argc, argv);
  if (kinds.empty()) kinds.push_back(pagewick::PageKind::kOrdinary);
  return pagewick::Run(small, large, shown, rounds, kinds);
}
