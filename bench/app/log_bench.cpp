// log_bench: one huge page shown in the window's log, as test step (3)
// shows it (or as step (4) hands its body line over: "owned"; or the whole
// step (1), the page fetched from a loopback nginx first: "fetched"). Prints
// the peak memory against the page size and the longest time the event loop
// went unserved, from the call until the page is in and painted. Run it
// offscreen or on a real X server (xvfb-run).
//
//   log_bench [megabytes=200] [lines|oneline] [stored|owned|fetched]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/main.h"
#include "app/status_log.h"
#include "support/nginx_server.h"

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
  const std::string way = argc > 3 ? argv[3] : "stored";
  const bool owned = way == "owned";
  const bool fetched = way == "fetched";
  QApplication app(argc, argv);
  char pattern[] = "/tmp/pagewick-log-bench-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  auto form = std::make_unique<TForm1>(nullptr, pagewick::HomeIn(folder));
  form->show();
  QApplication::processEvents();
  pagewick::StatusLog log(form->novelText);

  long base_kb = StatusKilobytes("VmRSS:");
  std::string page = MakePage(megabytes << 20, lines);
  long with_page_kb = StatusKilobytes("VmRSS:");
  std::optional<pagewick::NginxServer> nginx;
  if (fetched) {
    // The page goes to disk, not kept here: what the window holds is all.
    const std::string www = folder + "www/";
    mkdir(www.c_str(), 0755);
    std::ofstream(www + "page.html", std::ios::binary) << page;
    std::string().swap(page);
    nginx.emplace(pagewick::NginxServer::Start(www));
    form->novelList->setText(QString::fromStdString(nginx->Url("/page.html")));
    form->novelCodeBox->setCurrentIndex(1);
    emit form->novelCodeBox->activated(1);
    std::ofstream("/proc/self/clear_refs") << "5\n";  // VmHWM from here
    base_kb = with_page_kb = StatusKilobytes("VmRSS:");
  }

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
  qint64 call_ms = 0;
  if (fetched) {
    // Returns once the page is fetched and handed to the log; the window is
    // served throughout, from inside the fetch as from the loop.
    form->listViews->click();
    call_ms = clock.elapsed();
    while (form->novelText->isReadOnly()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  } else if (owned) {
    log.AddOwnedLine(std::move(page));
  } else {
    log.AddStoredLine(&kept, std::move(page));
  }
  if (!fetched) call_ms = clock.elapsed();
  while (log.Loading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const qint64 loaded_ms = clock.elapsed();
  // Painting and scrolling to the end come after the text is in.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 2000) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ticker.stop();

  const long peak_kb = StatusKilobytes("VmHWM:");
  std::printf("page %zu MB (%s, %s), shown as %lld characters\n", megabytes,
              lines ? "lines" : "one line", way.c_str(),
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
