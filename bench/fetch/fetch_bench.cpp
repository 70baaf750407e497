// Prints how many 10 KB pages per second PageFetcher fetches one after the
// other from a loopback nginx, how many one curl process fetches from the
// same addresses with a new connection each, and the ratio; then the speed
// of Utf8ToSystemText on a 1 MB page.
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "fetch/page_fetcher.h"
#include "fetch/text_encoding.h"
#include "support/nginx_server.h"

extern char** environ;

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 1000;
constexpr size_t kPageSize = 10 * 1024;
constexpr int kRounds = 3;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Seconds for fetching every address with PageFetcher; -1 on a wrong page.
double TimeFetcher(const std::vector<std::string>& urls) {
  int pumps = 0;
  PageFetcher fetcher([&pumps] { ++pumps; });
  auto start = Clock::now();
  for (const std::string& url : urls) {
    if (fetcher.FetchPage(url).size() != kPageSize) return -1;
  }
  return Seconds(Clock::now() - start);
}

// Seconds for one curl process fetching every address listed in `config`.
double TimeCurl(const std::string& config) {
  std::vector<std::string> args = {"curl", "-K", config};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double seconds = Seconds(Clock::now() - start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

int Run() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pagewick-fetch-bench-" + std::to_string(getpid()));
  const fs::path root = dir / "site";
  fs::create_directories(root);
  std::string page(kPageSize, 'x');
  for (size_t i = 0; i < page.size(); ++i) page[i] = "abcdefghij\xD6\xD0<>/\n"[i % 16];
  for (int i = 0; i < kPages; ++i) {
    std::ofstream(root / ("page" + std::to_string(i) + ".html"), std::ios::binary) << page;
  }

  int result = 0;
  {
    NginxServer nginx = NginxServer::Start(root.string());
    std::vector<std::string> urls;
    const std::string config = (dir / "curl.conf").string();
    std::ofstream curl(config);
    curl << "silent\nshow-error\nfail\nheader = \"Connection: close\"\n";
    for (int i = 0; i < kPages; ++i) {
      urls.push_back(nginx.Url("/page" + std::to_string(i) + ".html"));
      curl << "url = \"" << urls.back() << "\"\noutput = \"/dev/null\"\n";
    }
    curl.close();

    // Untimed: brings the files into the page cache and nginx up to speed.
    TimeFetcher(urls);
    TimeCurl(config);
    double best_fetcher = 1e9, best_curl = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      double f = TimeFetcher(urls);
      double c = TimeCurl(config);
      if (f < 0 || c < 0) {
        std::printf("round %d failed (fetcher %.3f s, curl %.3f s)\n", round + 1, f, c);
        result = 1;
        continue;
      }
      std::printf("round %d: PageFetcher %7.0f pages/s   curl %7.0f pages/s\n", round + 1,
                  kPages / f, kPages / c);
      best_fetcher = std::min(best_fetcher, f);
      best_curl = std::min(best_curl, c);
    }
    if (result == 0) {
      std::printf("best of %d rounds, %d pages of %zu bytes each:\n", kRounds, kPages, kPageSize);
      std::printf("  PageFetcher  %7.0f pages/s  (%.1f us per page)\n", kPages / best_fetcher,
                  best_fetcher * 1e6 / kPages);
      std::printf("  curl         %7.0f pages/s  (%.1f us per page)\n", kPages / best_curl,
                  best_curl * 1e6 / kPages);
      std::printf("  ratio        %.2f (target >= 0.80)\n", best_curl / best_fetcher);
    }
  }

  // A UTF-8 chapter of 1 MB, Chinese text with ASCII markup.
  std::string utf8;
  while (utf8.size() < (1 << 20)) utf8 += "<p>\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE4\xB8\xAD\xE6\x96\x87</p>\n";
  auto first = Clock::now();
  Utf16ToGbk(u"a");
  std::printf("iconv: %.2f ms for the first conversion of the process (loads its modules)\n",
              Seconds(Clock::now() - first) * 1e3);
  first = Clock::now();
  Utf8ToSystemText("\xE4\xB8\xAD");
  std::printf("Utf8ToSystemText: %.2f ms for the first Chinese character (fills one table block)\n",
              Seconds(Clock::now() - first) * 1e3);
  const int kConversions = 20;
  auto start = Clock::now();
  size_t out = 0;
  for (int i = 0; i < kConversions; ++i) out += Utf8ToSystemText(utf8).size();
  double each = Seconds(Clock::now() - start) / kConversions;
  std::printf("Utf8ToSystemText: %.2f ms per %zu-byte page (%zu bytes out)\n", each * 1e3,
              utf8.size(), out / kConversions);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return result;
}

}  // namespace
}  // namespace pagewick

int main() { return pagewick::Run(); }
