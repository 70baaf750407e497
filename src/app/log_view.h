// The log view `novelText`: a plain text view whose blocks may be cut where
// the text has no break.
#ifndef PAGEWICK_APP_LOG_VIEW_H_
#define PAGEWICK_APP_LOG_VIEW_H_

#include <QPlainTextEdit>
#include <QString>

class QMimeData;
class QTextDocument;

namespace pagewick {

// A view lays out a whole block at once when it comes into sight, and a
// document spends about a hundred bytes on each block; so the status log puts
// a huge text in as blocks of a few thousand characters, its own line breaks
// inside them as line separators, and cuts a longer run without any break
// into blocks too. A block that continues such a run carries kSoftBreak as
// its user state: the paragraph break in front of it is not part of the text.
//
// The view is an ordinary QPlainTextEdit in everything else. Copying or
// dragging a selection gives its plain text, without the soft breaks. The user's
// edits get no special treatment: typing a line break inside a continued
// run, or deleting the break in front of it, changes the text by exactly
// what was typed (a soft break that is deleted was no text to begin with).
class LogView : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kSoftBreak = 0x50667442;

  using QPlainTextEdit::QPlainTextEdit;

  // The whole text as the user would copy it: every line break as "\n",
  // soft breaks left out.
  QString Text() const;

 protected:
  QMimeData* createMimeDataFromSelection() const override;
};

// The text of `doc` from position `from` up to `to` as toPlainText() gives
// it, but without the breaks in front of blocks marked LogView::kSoftBreak.
QString TextWithoutSoftBreaks(const QTextDocument& doc, int from, int to);

}  // namespace pagewick

#endif  // PAGEWICK_APP_LOG_VIEW_H_
