#include "app/log_view.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace pagewick {

QString TextWithoutSoftBreaks(const QTextDocument& doc, int from, int to) {
  QString out;
  for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to;
       block = block.next()) {
    const int start = block.position();
    const QString text = block.text();
    const int begin = std::max(from, start) - start;
    const int end = std::min<int>(to - start, text.size());
    if (begin < end) out += QStringView(text).sliced(begin, end - begin);
    // The block's own break stands right behind its text.
    const QTextBlock next = block.next();
    if (next.isValid() && start + text.size() >= from && start + text.size() < to &&
        next.userState() != LogView::kSoftBreak) {
      out += u'\n';
    }
  }
  // As toPlainText() and a copied fragment have them.
  for (QChar& c : out) {
    if (c == QChar::LineSeparator) {
      c = u'\n';
    } else if (c == QChar::Nbsp) {
      c = u' ';
    }
  }
  return out;
}

QString LogView::Text() const {
  return TextWithoutSoftBreaks(*document(), 0, document()->characterCount());
}

QMimeData* LogView::createMimeDataFromSelection() const {
  // Plain text only, as a log has nothing else to give: the rich forms Qt
  // would offer (HTML, OpenDocument) are made from the whole selection when
  // any form is asked for, which for a page-sized log takes seconds and many
  // times its memory, and they would keep the soft breaks as paragraphs.
  const QTextCursor selection = textCursor();
  auto* data = new QMimeData;
  data->setText(TextWithoutSoftBreaks(*document(), selection.selectionStart(),
                                      selection.selectionEnd()));
  return data;
}

}  // namespace pagewick
