// log_bench: one huge page shown in the window's log, as test step (3)
// shows it (or as step (4) hands its body line over: "owned"). Prints the peak memory against the page size and the longest
// time the event loop went unserved, from the call until the page is in and
// painted. Run it offscreen or on a real X server (xvfb-run).
//
//   log_bench [megabytes=200] [lines|oneline] [stored|owned]
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/main.h"
#include "app/status_log.h"

namespace {

long StatusKilobytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

// A page of HTML lines with Chinese text (GBK), or one without any break.
std::string MakePage(size_t bytes, bool lines) {
  const std::string line =
      "<p>\xD5\xE2\xCA\xC7\xB5\xDA\xD2\xBB\xD5\xC2\xB5\xC4\xD5\xFD\xCE\xC4\xA3\xAC"
      "\xCB\xFB\xD7\xDF\xB3\xF6\xC1\xCB\xB4\xF3\xC3\xC5 some ascii words here</p>";
  std::string page;
  page.reserve(bytes + line.size() + 2);
  while (page.size() < bytes) {
    page += line;
    if (lines) page += "\r\n";
  }
  return page;
}

}  // namespace

int main(int argc, char* argv[]) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const bool lines = argc <= 2 || std::string(argv[2]) != "oneline";
  const bool owned = argc > 3 && std::string(argv[3]) == "owned";
  QApplication app(argc, argv);
  char pattern[] = "/tmp/pagewick-log-bench-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  auto form = std::make_unique<TForm1>(nullptr, pagewick::HomeIn(folder));
  form->show();
  QApplication::processEvents();
  pagewick::StatusLog log(form->novelText);

  const long base_kb = StatusKilobytes("VmRSS:");
  std::string page = MakePage(megabytes << 20, lines);
  const long with_page_kb = StatusKilobytes("VmRSS:");

  QElapsedTimer clock;
  qint64 last_tick = 0;
  qint64 longest_gap = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest_gap = std::max(longest_gap, now - last_tick);
    last_tick = now;
  });
  clock.start();
  ticker.start();
  // As the window's steps hand a page over: it keeps the page, the log
  // reads it there; or the log takes the line built for it.
  std::string kept;
  if (owned) {
    log.AddOwnedLine(std::move(page));
  } else {
    log.AddStoredLine(&kept, std::move(page));
  }
  const qint64 call_ms = clock.elapsed();
  while (log.Loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 loaded_ms = clock.elapsed();
  // Painting and scrolling to the end come after the text is in.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 2000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ticker.stop();

  const long peak_kb = StatusKilobytes("VmHWM:");
  std::printf("page %zu MB (%s, %s), shown as %lld characters\n", megabytes,
              lines ? "lines" : "one line", owned ? "owned" : "stored",
              static_cast<long long>(form->novelText->document()->characterCount()));
  std::printf("the call returned after %lld ms, page in after %lld ms\n",
              static_cast<long long>(call_ms), static_cast<long long>(loaded_ms));
  // A gap of the call's length would mean the window waited for it.
  std::printf("longest time the event loop went unserved: %lld ms\n",
              static_cast<long long>(longest_gap));
  std::printf("peak RSS %.0f MB = %.2f x page (before page %.0f MB, with page %.0f MB)\n",
              peak_kb / 1024.0, static_cast<double>(peak_kb - base_kb) / (megabytes << 10),
              base_kb / 1024.0, with_page_kb / 1024.0);
  form.reset();
  const std::string command = "rm -rf '" + folder + "'";
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
