// The status log: the multi-line view `novelText` that every handler writes.
#ifndef PAGEWICK_APP_STATUS_LOG_H_
#define PAGEWICK_APP_STATUS_LOG_H_

#include <ctime>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace pagewick {

// "yyyy-mm-dd hh:nn:ss : " for the given moment in local time: 24-hour
// clock, every number zero-padded, 22 characters. Never fails.
std::string LogStamp(std::time_t moment);
// The same for now.
std::string LogStamp();

// The log view operations on a text view that the window owns. Texts are GBK.
class StatusLog {
 public:
  explicit StatusLog(QPlainTextEdit* view) : view_(view) {}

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
};

}  // namespace pagewick

#endif  // PAGEWICK_APP_STATUS_LOG_H_
