// The status log: the multi-line view `novelText` that every handler writes.
#ifndef PAGEWICK_APP_STATUS_LOG_H_
#define PAGEWICK_APP_STATUS_LOG_H_

#include <ctime>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QTimer;

namespace pagewick {

// "yyyy-mm-dd hh:nn:ss : " for the given moment in local time: 24-hour
// clock, every number zero-padded, 22 characters. Never fails.
std::string LogStamp(std::time_t moment);
// The same for now.
std::string LogStamp();

// The log view operations on a text view that the window owns. Texts are GBK.
//
// A download adds a line per chapter, and redrawing the view after each one
// would cost more than fetching the chapter; so the view is redrawn and
// scrolled at most every kRefreshMs while lines keep coming. Its text is
// always up to date.
class StatusLog {
 public:
  static constexpr int kRefreshMs = 40;

  // `view` owns everything the log needs; the log may be copied freely.
  explicit StatusLog(QPlainTextEdit* view);

  // Removes all text.
  void Clear();
  // Adds `text` as a new last line: after the text when the view is empty or
  // ends with a line break, otherwise (the user typed a last line) after a
  // new line break, with none behind it. LF CR, CR LF, LF and CR inside the
  // text each show as one line break. The view scrolls to the end.
  void AddLine(std::string_view text);
  // AddLine(LogStamp() + message).
  void Log(std::string_view message);

 private:
  QPlainTextEdit* view_;
  QTimer* refresh_;  // a child of the view
};

}  // namespace pagewick

#endif  // PAGEWICK_APP_STATUS_LOG_H_
