#include "download/download_run.h"

#include <utility>

#include "download/chapter.h"
#include "download/chapter_link_scanner.h"

namespace pagewick {

void RunDownload(std::string listRegion, const DownloadCallbacks& callbacks,
                 DownloadListener& listener, std::string* novel) {
  listener.ScanStarted();
  const SiteRules scan_rules = callbacks.rules();
  ChapterLinkScanner scanner(std::move(listRegion), scan_rules.chapterStart,
                             scan_rules.chapterEnd);
  std::string match;
  for (int number = 1; scanner.NextMatch(&match); ++number) {
    if (callbacks.stopRequested && callbacks.stopRequested()) {
      listener.Interrupted();
      break;
    }
    const SiteRules link_rules = callbacks.rules();
    const std::string address = ChapterUrlFor(link_rules.chapterPrefix, match,
                                              link_rules.chapterStart, link_rules.chapterEnd);
    const std::string page = callbacks.fetch(address);
    // Rules typed while the page was on its way apply to this very page.
    const ChapterText chapter = CutChapter(page, callbacks.rules());
    AppendChapter(novel, chapter);
    listener.Chapter(number, chapter.title);
  }
  listener.Finished();
}

}  // namespace pagewick
