// The download run: every chapter of a list region fetched, cut and appended
// to the collected text, with no user interface of its own. Each front end
// turns the listener's events into what its user sees, and decides itself
// where the collected text goes; the run saves nothing.
#ifndef PAGEWICK_DOWNLOAD_DOWNLOAD_RUN_H_
#define PAGEWICK_DOWNLOAD_DOWNLOAD_RUN_H_

#include <functional>
#include <string>

#include "fetch/pump.h"
#include "settings/site_rules.h"

namespace pagewick {

// What a run reports, in this order: ScanStarted once; Chapter once per
// chapter appended; Interrupted when a stop request ended the run before a
// chapter; Finished at the end of every run that no failure broke off.
class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  // Before the list region is scanned.
  virtual void ScanStarted() = 0;
  // Chapter `number` (1 for the first of this run) with its title as cut,
  // right after it was appended to the collected text.
  virtual void Chapter(int number, const std::string& title) = 0;
  // A stop request was seen before one more chapter.
  virtual void Interrupted() = 0;
  // The scan found no further link, or a stop request ended the run.
  virtual void Finished() = 0;
};

// What the run asks of its front end. Every callback runs on the caller's
// thread, and may run handlers that start runs of their own.
struct DownloadCallbacks {
  // The rules as they stand now. Asked once for the scan pattern, and per
  // chapter once before its fetch (prefix and chapter markers, for the
  // address) and once after it (title, body and line-break markers), so a
  // front end whose rules change during a run applies them from the next
  // use on. A front end with fixed rules returns the same value each time.
  std::function<SiteRules()> rules;
  // The page text (GBK) at `address`; raises Failure when it cannot be had,
  // and FetchInterrupted (fetch/fetch_interrupted.h) when the front end
  // broke the wait off on purpose (a close, or a stop that the server did
  // not answer in time).
  std::function<std::string(const std::string& address)> fetch;
  // True when the user asked the run to stop. May be empty (never stops).
  std::function<bool()> stopRequested;
  // The address that the next call of `fetch` asks for, told as soon as a
  // page has come in and before it is cut, when that fetch follows for
  // certain: the run does not stop before it and nothing runs in between
  // that could change the rules. A front end may begin that fetch now, so
  // the server works on it while the page in hand is cut. May be empty.
  std::function<void(const std::string& address)> prepare;
  // Called at most ~100 ms apart while a long scan search runs, so a front
  // end stays responsive. May be empty.
  Pump pump;
};

// Scans `listRegion` (copied at the start; later changes do not reach the
// scan) for links with the pattern chapterStart + ".*?" + chapterEnd, and
// for each link, in order: asks for a stop (then reports Interrupted and
// ends), builds the address with ChapterUrlFor from the prefix and the
// chapter markers, fetches the page (a fetch ended by FetchInterrupted ends
// the run like a stop request seen before this chapter: Interrupted, then
// Finished), cuts title and body (CutChapter) and
// appends them to *novel (AppendChapter), then reports the chapter. *novel
// is only appended to, chapter by chapter, so a run started inside a
// callback appends its chapters where they belong and nothing is lost when
// a later chapter fails.
//
// Raises, and reports nothing more, when a fetch fails (that chapter is
// neither reported nor appended), when the chapter pattern does not compile
// (right after ScanStarted) or when a scan search is cut short by the
// pattern engine's limits (a cut-short list is never reported as finished).
void RunDownload(std::string listRegion, const DownloadCallbacks& callbacks,
                 DownloadListener& listener, std::string* novel);

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_DOWNLOAD_RUN_H_
