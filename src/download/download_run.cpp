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
  ChapterLinkScanner scanner(std::move(listRegion), scan_rules.chapterStart,
                             scan_rules.chapterEnd, callbacks.pump);
  std::string match;
  for (int number = 1; scanner.NextMatch(&match); ++number) {
    if (callbacks.stopRequested && callbacks.stopRequested()) {
      listener.Interrupted();
      break;
    }
    const SiteRules link_rules = callbacks.rules();
    const std::string address = ChapterUrlFor(link_rules.chapterPrefix, match,
                                              link_rules.chapterStart, link_rules.chapterEnd);
    std::string page;
    try {
      page = callbacks.fetch(address);
    } catch (const FetchInterrupted&) {
      // The wait was broken off on the user's behalf: what came so far is
      // kept and the run ends as a stop would, so its text gets saved.
      listener.Interrupted();
      break;
    }
    // Rules typed while the page was on its way apply to this very page.
    const ChapterText chapter = CutChapter(page, callbacks.rules());
    // A page may be tens of megabytes: it goes before the novel grows.
    std::string().swap(page);
    AppendChapter(novel, chapter);
    listener.Chapter(number, chapter.title);
  }
  listener.Finished();
}

}  // namespace pagewick
