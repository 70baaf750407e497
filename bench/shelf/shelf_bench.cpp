// Prints, side by side, how the shelf's window thread fares while the
// library is updated: 20 novels (5 a site) on four loopback sites that
// answer every page after 20 ms, each site paced at 2 requests at once and
// 100 ms between two starts, 10 new chapters each.
//  - the shelf: 更新全部 pressed, the window thread's longest stall (the
//    largest gap between two ticks of a 5 ms timer, less the 5 ms; target
//    under 50 ms), the ticks late by more than 16 ms, and the update's time;
//  - the same window idle for as long: the machine's own noise;
//  - the same update by the engine alone, without a window (what
//    pagewick-cli update calls): its time.
// Every book is compared with the expected novel; a wrong one is named.
//
// Usage: shelf_bench [novels a site] [new chapters]   (defaults 5 and 10)
// Runs on QT_QPA_PLATFORM (offscreen unless set: `xvfb-run -a` with
// QT_QPA_PLATFORM=xcb measures a real X server).
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "delayed_site.h"
#include "library/add_novel.h"
#include "library/library.h"
#include "library/library_update.h"
#include "shelf/shelf_window.h"
#include "support/site_novels.h"
#include "support/site_setup.h"

namespace pagewick {
namespace {

constexpr int kSites = 4;
constexpr int kDelayMs = 20;
constexpr size_t kParallel = 2;
constexpr int kIntervalMs = 100;
constexpr int kFirstChapters = 10;
constexpr int kTickMs = 5;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Followed {
  std::string name;
  std::string dir;
  int site;
  NovelSite novel;
};

// The gaps between the ticks of a kTickMs timer while it runs.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      const double late = (now - last_) / 1e6 - kTickMs;
      longest_ = std::max(longest_, late);
      late16_ += late > 16;
      ++ticks_;
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    timer_.start();
  }
  void Stop() { timer_.stop(); }
  double longest() const { return longest_; }
  int late16() const { return late16_; }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  double longest_ = 0;
  int late16_ = 0;
  int ticks_ = 0;
};

std::vector<std::string> WrongBooks(const std::vector<Followed>& novels, const std::string& books,
                                    int listed) {
  std::vector<std::string> wrong;
  for (const Followed& f : novels) {
    if (Read(books + "/" + f.name + ".txt") != NovelBeginning(f.novel, listed)) {
      wrong.push_back(f.name);
    }
  }
  return wrong;
}

void PrintWrong(const char* what, const std::vector<std::string>& wrong) {
  if (wrong.empty()) return;
  std::printf("  WRONG: %zu books of %s differ from the novel, e.g. %s\n", wrong.size(), what,
              wrong.front().c_str());
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  using Clock = std::chrono::steady_clock;
  const int perSite = argc > 1 ? std::atoi(argv[1]) : 5;
  const int fresh = argc > 2 ? std::atoi(argv[2]) : 10;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char pattern[] = "/tmp/pagewick-shelf-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  for (const char* sub : {"/config", "/data", "/state", "/books", "/rules"}) {
    std::system(("mkdir -p '" + folder + sub + "'").c_str());
  }
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  QApplication app(argc, argv);

  std::vector<std::unique_ptr<DelayedSite>> sites;
  std::vector<Followed> novels;
  for (int s = 0; s < kSites; ++s) {
    const std::string root = folder + "/site" + std::to_string(s);
    std::system(("mkdir -p '" + root + "'").c_str());
    sites.push_back(std::make_unique<DelayedSite>(root, kDelayMs));
    for (int k = 0; k < perSite; ++k) {
      novels.push_back({"novel" + std::to_string(s) + "-" + std::to_string(k),
                        "n" + std::to_string(k), s,
                        MakeNovelSite(kFirstChapters + 2 * fresh,
                                      static_cast<unsigned>(s * 100 + k + 1))});
    }
  }
  auto serve = [&](int listed) {
    for (const Followed& f : novels) {
      ServeSiteNovel(folder + "/site" + std::to_string(f.site), f.dir, f.novel, listed);
    }
  };
  const FetchSettings fetch;
  const std::atomic<bool> never{false};
  LibraryListener quiet;
  // The engine's update without a window; seconds, -1 when it fell short.
  auto engineUpdate = [&] {
    Library library(DefaultLibraryPlace());
    const auto start = Clock::now();
    const LibraryUpdateResult result = UpdateLibrary(library, {}, fetch, quiet, never);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result.outcome == LibraryOutcome::kComplete ? seconds : -1;
  };

  // The library, and every novel's first chapters in its store.
  serve(kFirstChapters);
  {
    Library library(DefaultLibraryPlace());
    for (const Followed& f : novels) {
      const std::string rules = folder + "/rules/" + f.name;
      std::system(("mkdir -p '" + rules + "'").c_str());
      AddRequest request;
      request.rulesFile =
          WriteSetupIni(rules, SiteNovelRules(sites[static_cast<size_t>(f.site)]->Url(""), f.dir,
                                              Utf8ToGbk(f.name)));
      request.output = folder + "/books/" + f.name + ".txt";
      request.parallel = kParallel;
      request.interval = std::chrono::milliseconds(kIntervalMs);
      const AddResult added = AddNovel(library, request, fetch, never);
      if (added.outcome != AddOutcome::kAdded) {
        std::printf("adding %s failed: %s\n", f.name.c_str(), added.why.detail.c_str());
        return 1;
      }
    }
  }
  if (engineUpdate() < 0) {
    std::printf("the first update failed\n");
    return 1;
  }
  std::printf("%zu novels on %d loopback sites (%d a site), %d new chapters each; every page "
              "answered after %d ms; each site %zu at once, %d ms between two starts; "
              "platform %s\n",
              novels.size(), kSites, perSite, fresh, kDelayMs, kParallel, kIntervalMs,
              qPrintable(QApplication::platformName()));

  // The shelf's update, measured from its button.
  serve(kFirstChapters + fresh);
  ShelfOptions options;
  options.place = DefaultLibraryPlace();
  options.fetch = fetch;
  options.notify = [](const QString&, const QString&) {};
  ShelfWindow shelf(options);
  shelf.show();
  if (!QTest::qWaitForWindowExposed(&shelf)) std::printf("(the window was not exposed)\n");
  StallMeter busy;
  busy.Start();
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(shelf.button(QStringLiteral("updateAll")), Qt::LeftButton);
  const bool ended = QTest::qWaitFor([&] { return !shelf.updating(); }, 600000);
  const double shelfSeconds = clock.nsecsElapsed() / 1e9;
  busy.Stop();
  const std::vector<std::string> shelfWrong =
      WrongBooks(novels, folder + "/books", kFirstChapters + fresh);

  // The same window, idle for as long.
  StallMeter idle;
  idle.Start();
  QTest::qWait(static_cast<int>(shelfSeconds * 1000));
  idle.Stop();

  // The engine alone, on the next 10 chapters of every novel.
  serve(kFirstChapters + 2 * fresh);
  const double engineSeconds = engineUpdate();
  const std::vector<std::string> engineWrong =
      WrongBooks(novels, folder + "/books", kFirstChapters + 2 * fresh);

  std::printf("  %-38s %8s %14s %12s\n", "", "seconds", "longest stall", "ticks > 16ms");
  std::printf("  %-38s %8.2f %11.1f ms %12d   (target: stall < 50 ms)%s\n",
              "shelf: update all, its window thread", shelfSeconds, busy.longest(), busy.late16(),
              ended ? "" : "  NOT ENDED");
  std::printf("  %-38s %8.2f %11.1f ms %12d\n", "the same window idle", shelfSeconds,
              idle.longest(), idle.late16());
  std::printf("  %-38s %8.2f %14s %12s\n", "engine update without a window", engineSeconds, "-",
              "-");
  std::printf("  the shelf's update took %.2fx the engine's alone\n", shelfSeconds / engineSeconds);
  PrintWrong("the shelf's update", shelfWrong);
  PrintWrong("the engine's update", engineWrong);
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
