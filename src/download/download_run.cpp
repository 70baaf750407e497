#include "download/download_run.h"

#include <utility>

#include "rules/chapter.h"
#include "rules/chapter_link_scanner.h"
#include "fetch/fetch_interrupted.h"

namespace pagewick {

void RunDownload(std::string listRegion, const DownloadCallbacks& callbacks,
                 DownloadListener& listener, std::string* novel) {
  listener.ScanStarted();
  const SiteRules scan_rules = callbacks.rules();
  // The page that came in last and its number, until it is cut and
  // appended. That is done before the front end may run anything, so
  // whatever runs sees the chapter appended and reported as it always did.
  std::string arrived;
  int arrived_number = 0;
  const auto take_arrived = [&] {
    if (arrived_number == 0) return;
    const int number = arrived_number;
    arrived_number = 0;
    // Rules typed while the page was on its way apply to this very page.
    const ChapterText chapter = CutChapter(arrived, callbacks.rules());
    // A page may be tens of megabytes: it goes before the novel grows.
    std::string().swap(arrived);
    AppendChapter(novel, chapter);
    listener.Chapter(number, chapter.title);
  };
  bool pumped = false;
  const Pump pump = [&] {
    take_arrived();
    pumped = true;
    RunPump(callbacks.pump);
  };
  ChapterLinkScanner scanner(std::move(listRegion), scan_rules.chapterStart,
                             scan_rules.chapterEnd, pump);
  const auto address_now = [&](const std::string& match) {
    const SiteRules link_rules = callbacks.rules();
    return ChapterUrlFor(link_rules.chapterPrefix, match, link_rules.chapterStart,
                         link_rules.chapterEnd);
  };
  const auto stop_requested = [&] { return callbacks.stopRequested && callbacks.stopRequested(); };
  std::string match;
  bool more = scanner.NextMatch(&match);
  for (int number = 1; more; ++number) {
    if (stop_requested()) {
      listener.Interrupted();
      break;
    }
    const std::string address = address_now(match);
    try {
      arrived = callbacks.fetch(address);
    } catch (const FetchInterrupted&) {
      // The wait was broken off on the user's behalf: what came so far is
      // kept and the run ends as a stop would, so its text gets saved.
      listener.Interrupted();
      break;
    }
    arrived_number = number;
    pumped = false;
    try {
      more = scanner.NextMatch(&match);
    } catch (...) {
      take_arrived();
      throw;
    }
    // Without a run of the pump since the fetch returned, neither the stop
    // request nor the rules can have changed: the next address is the one
    // the next turn will build.
    if (more && !pumped && callbacks.prepare && !stop_requested()) {
      callbacks.prepare(address_now(match));
    }
    take_arrived();
  }
  listener.Finished();
}

}  // namespace pagewick
