// Drives the real window (offscreen) through full downloads of a GBK novel
// site served by a loopback nginx, and prints the run's wall time next to
// one curl process fetching the same chapter pages with a new connection
// each, the process's peak resident memory next to the novel file's size,
// and how the run's time grows from the smaller to the larger novel.
//
//   download_bench [small_count [large_count]]    (default 2000 5000)
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  waitpid(pid, &status, 0);
  const double seconds = Seconds(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
  result.seconds = seconds;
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
  uint64_t peak_rss = 0;
  uint64_t file_size = 0;
  bool file_ok = false;
  std::vector<std::string> reports;
};

// A fresh window in its own program folder: the four test steps, then
// 开始采集下载, timed from the click until it returns.
RunResult RunWindow(const fs::path& folder, const NginxServer& nginx, int chapters,
                    const Digest& expected) {
  fs::create_directories(folder);
  RunResult result;
  TForm1 form(nullptr, folder.string() + "/");
  form.SetFailureSink([&result](const std::string& text) { result.reports.push_back(text); });
  form.show();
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

  ResetPeakRss();
  const auto start = Clock::now();
  form.startBtn->click();
  result.seconds = Seconds(Clock::now() - start);
  result.peak_rss = PeakRss();
  bool exists = false;
  const Digest got = FileDigest((folder / kNovelName).string() + ".txt", &exists);
  result.file_size = got.size();
  result.file_ok = exists && got == expected;
  return result;
}

int Run(int small, int large) {
  const fs::path dir =
      fs::temp_directory_path() / ("pagewick-download-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("writing a %d-chapter GBK site...\n", large);
  const LargeNovelSite site = WriteLargeNovelSite((dir / "site").string(), large, {small, large});
  std::printf("  %.1f MB of chapter pages, %.1f KB per page\n", Mb(site.page_bytes),
              site.page_bytes / 1024.0 / large);

  int status = 0;
  {
    NginxServer nginx = NginxServer::Start((dir / "site").string());
    const std::string report = (dir / "curl-report.txt").string();
    // Untimed: brings every page into the page cache and nginx up to speed.
    TimeCurl(WriteCurlConfig(dir, nginx, large), report);

    double small_seconds = -1;
    for (int chapters : {small, large}) {
      std::printf("\n== %d chapters (novel %.1f MB expected) ==\n", chapters,
                  Mb(site.expected[chapters].size()));
      const std::string config = WriteCurlConfig(dir, nginx, chapters);
      const CurlResult curl_before = TimeCurl(config, report);
      const RunResult run = RunWindow(dir / ("program-" + std::to_string(chapters)), nginx,
                                      chapters, site.expected[chapters]);
      const CurlResult curl_after = TimeCurl(config, report);
      for (const std::string& text : run.reports) {
        std::printf("  failure report: %s\n", text.c_str());
      }
      if (run.seconds < 0 || curl_before.seconds < 0 || curl_after.seconds < 0) {
        std::printf("  FAILED (window run %.3f s, curl %.3f / %.3f s)\n", run.seconds,
                    curl_before.seconds, curl_after.seconds);
        status = 1;
        continue;
      }
      const double curl = std::min(curl_before.seconds, curl_after.seconds);
      std::printf("  window run          %8.3f s  (%.0f chapters/s)\n", run.seconds,
                  chapters / run.seconds);
      std::printf("  curl, one process   %8.3f s  (before %.3f s, after %.3f s; %ld and %ld "
                  "connections for %d pages)\n",
                  curl, curl_before.seconds, curl_after.seconds, curl_before.connections,
                  curl_after.connections, chapters);
      std::printf("  ratio run/curl      %8.2f     (target <= 1.50, aim 1.00)\n", run.seconds / curl);
      const double limit = 150.0 * 1024 * 1024 + 3.0 * run.file_size;
      std::printf("  peak RSS of run     %8.1f MB  novel file %.1f MB  limit %.1f MB  %s\n",
                  Mb(run.peak_rss), Mb(run.file_size), Mb(limit),
                  run.peak_rss <= limit ? "within" : "OVER");
      std::printf("  novel file          %s (%llu bytes, expected %llu)\n",
                  run.file_ok ? "OK" : "MISMATCH", static_cast<unsigned long long>(run.file_size),
                  static_cast<unsigned long long>(site.expected[chapters].size()));
      if (curl_before.connections != chapters || curl_after.connections != chapters) {
        std::printf("  curl did not open one connection per page\n");
      }
      if (!run.file_ok) status = 1;
      if (chapters == small) {
        small_seconds = run.seconds;
      } else if (small_seconds > 0) {
        std::printf("\ntime(%d) / time(%d)   %8.2f     (target <= 2.70; %.2f would be linear)\n",
                    large, small, run.seconds / small_seconds, static_cast<double>(large) / small);
      }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS over the whole process (ru_maxrss): %.1f MB\n",
                Mb(static_cast<double>(usage.ru_maxrss) * 1024));
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return status;
}

}  // namespace
}  // namespace pagewick

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int small = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int large = argc > 2 ? std::atoi(argv[2]) : 5000;
  if (small < 1 || large < small) {
    std::fprintf(stderr, "usage: download_bench [small_count [large_count]]\n");
    return 2;
  }
  QApplication app(argc, argv);
  return pagewick::Run(small, large);
}
