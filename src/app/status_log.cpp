#include "app/status_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
  cursor.insertText(piece);
  view_->setTextCursor(cursor);
  view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

void StatusLog::Log(std::string_view message) {
  AddLine(LogStamp() + std::string(message));
}

}  // namespace pagewick
