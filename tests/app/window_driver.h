// Helpers for tests that drive the window: reading the log back, acting
// while a handler waits for the network.
#ifndef PAGEWICK_TESTS_APP_WINDOW_DRIVER_H_
#define PAGEWICK_TESTS_APP_WINDOW_DRIVER_H_

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <ostream>
#include <memory>

#include "app/main.h"

// Readable QString output in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
QT_END_NAMESPACE

namespace pagewick {

// The log view's lines (UTF-8), the last empty one dropped.
inline QStringList LogLines(const TForm1& form) {
  QStringList lines = form.novelText->toPlainText().split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The lines with their time stamps taken off; a line without a stamp is
// kept as it is, prefixed with "| " so the difference shows.
inline QStringList LogMessages(const TForm1& form) {
  static const QRegularExpression stamp(
      QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d : "));
  QStringList out;
  for (const QString& line : LogLines(form)) {
    const auto match = stamp.match(line);
    out << (match.hasMatch() ? line.mid(match.capturedLength()) : QStringLiteral("| ") + line);
  }
  return out;
}

// Runs `action` once `ready` holds, checking every few milliseconds while
// the window processes events (inside a waiting handler, too).
inline std::unique_ptr<QTimer> WhenReady(std::function<bool()> ready,
                                         std::function<void()> action) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(5);
  QTimer* raw = timer.get();
  QObject::connect(raw, &QTimer::timeout, [raw, ready, action] {
    if (!ready()) return;
    raw->stop();
    action();
  });
  timer->start();
  return timer;
}

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_APP_WINDOW_DRIVER_H_
