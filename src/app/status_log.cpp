#include "app/status_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "app/widget_text.h"

namespace pagewick {

namespace {

// The view keeps paragraphs, not bytes: every break form of the collected
// text (LF CR from the line-break marker, CR LF and lone LF or CR from the
// pages) becomes one paragraph break.
QString WithParagraphBreaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\n' || c == u'\r') {
      const QChar partner = c == u'\n' ? u'\r' : u'\n';
      if (i + 1 < text.size() && text[i + 1] == partner) ++i;
      out += QChar::ParagraphSeparator;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string LogStamp(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  char buffer[32];
  std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S : ", &local);
  return buffer;
}

std::string LogStamp() { return LogStamp(std::time(nullptr)); }

StatusLog::StatusLog(QPlainTextEdit* view) : view_(view), refresh_(new QTimer(view)) {
  // Whole page sources pass through the log; keeping each added line as an
  // undo step would hold every one of them in memory again.
  view_->setUndoRedoEnabled(false);
  refresh_->setSingleShot(true);
  refresh_->setInterval(kRefreshMs);
  QObject::connect(refresh_, &QTimer::timeout, view_, [view] {
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    view->setUpdatesEnabled(true);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  });
}

void StatusLog::Clear() { view_->clear(); }

void StatusLog::AddLine(std::string_view text) {
  QTextDocument* doc = view_->document();
  const bool ends_with_break = doc->lastBlock().text().isEmpty();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  QString piece = WithParagraphBreaks(ToWidgetText(text));
  if (ends_with_break) {
    piece += QChar::ParagraphSeparator;
  } else {
    piece.prepend(QChar::ParagraphSeparator);
  }
  if (!refresh_->isActive()) {
    view_->setUpdatesEnabled(false);
    refresh_->start();
  }
  cursor.insertText(piece);
}

void StatusLog::Log(std::string_view message) {
  AddLine(LogStamp() + std::string(message));
}

}  // namespace pagewick
