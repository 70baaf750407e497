// The status log: the multi-line view `novelText` that every handler writes.
#ifndef PAGEWICK_APP_STATUS_LOG_H_
#define PAGEWICK_APP_STATUS_LOG_H_

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "app/log_view.h"

namespace pagewick {

class LogFeed;

// "yyyy-mm-dd hh:nn:ss : " for the given moment in local time: 24-hour
// clock, every number zero-padded, 22 characters. Never fails.
std::string LogStamp(std::time_t moment);
// The same for now.
std::string LogStamp();

// The log view operations on a text view that the window owns. Texts are GBK.
//
// A download adds a line per chapter, and redrawing the view after each one
// would cost more than fetching the chapter; so the view is redrawn and
// scrolled at most every kRefreshMs while lines keep coming.
//
// A text of more than kSliceBytes (a whole page source) would hold the window
// still for seconds and take several copies of itself in memory if it went
// into the view at once. It goes in slice by slice from the event loop
// instead, the window answering in between (while the call copies the text,
// the window repaints and its timers run, but user input waits until the
// call returns; AddStoredLine needs no copy); texts added meanwhile queue
// behind it, and the view is read-only until the queue is empty, so nothing
// the user types lands inside it. Otherwise the view's text is up to date
// when a call returns.
//
// Such a text goes into the view packed: its line breaks become line
// separators inside blocks of about kBlockChars characters, and a longer run
// without any break is cut into blocks at soft breaks (see LogView), so the
// view never lays out more than a few blocks at once and the document keeps
// few blocks. The view's text (LogView::Text(), and toPlainText() where there
// are no soft breaks) is the same as if the text had gone in at once. A text
// of up to kSliceBytes goes in as it always did: a block per line.
class StatusLog {
 public:
  static constexpr int kRefreshMs = 40;
  static constexpr size_t kSliceBytes = size_t{1} << 20;
  static constexpr int kBlockChars = 4096;

  // `view` owns everything the log needs; the log may be copied freely and
  // the copies share the queue.
  explicit StatusLog(LogView* view);

  // Removes all text, the queued slices included.
  void Clear();
  // Adds `text` as a new last line: after the text when the view is empty or
  // ends with a line break, otherwise (the user typed a last line) after a
  // new line break, with none behind it. LF CR, CR LF, LF and CR inside the
  // text each show as one line break. The view scrolls to the end.
  void AddLine(std::string_view text);
  // Sets *place to `text`, then AddLine(*place), for a page the window
  // keeps: a huge one is read where it stands as it goes in, so the call
  // returns at once and takes no copy of it. Until Clear() or until
  // Loading() is false, *place must change only through this call (which
  // copies what is left of an earlier text still going in from there) and
  // must outlive the log's loading.
  void AddStoredLine(std::string* place, std::string text);
  // AddLine(text), taking the text over instead of copying it: a huge line
  // built for the log is read where it stands as it goes in and freed when
  // it is all in.
  void AddOwnedLine(std::string text);
  // AddLine(LogStamp() + message).
  void Log(std::string_view message);
  // True while queued slices have yet to reach the view.
  bool Loading() const;

 private:
  LogFeed* feed_;  // a child of the view
};

}  // namespace pagewick

#endif  // PAGEWICK_APP_STATUS_LOG_H_
