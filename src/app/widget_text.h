// The edge between the tool's GBK bytes and Qt's widget text.
//
// Policy: a character GBK lacks becomes "?" on the way in; bytes that are not
// valid GBK show as U+FFFD on the way out, never dropped and never a crash.
// GBK's unassigned two-byte codes show as the private-use characters code
// page 936 gives them, so they survive an edit of the text around them.
#ifndef PAGEWICK_APP_WIDGET_TEXT_H_
#define PAGEWICK_APP_WIDGET_TEXT_H_

#include <QString>
#include <QValidator>

#include <string>
#include <string_view>

class QLineEdit;

namespace pagewick {

QString ToWidgetText(std::string_view gbk);
std::string FromWidgetText(const QString& text);

// A program text written in UTF-8 in the source, as GBK bytes.
std::string Gbk(std::string_view utf8);

// Shows `gbk` in the edit box and keeps the bytes themselves beside the text.
void SetEditBytes(QLineEdit* box, std::string_view gbk);
// The bytes last given to SetEditBytes, unchanged, while the box still shows
// the text they were shown as; once the text differs (the user edited it),
// the text as GBK. So a value nobody touched goes back byte for byte, even
// one that no Unicode text can stand for (a lead byte cut off at its end).
std::string EditBytes(const QLineEdit* box);

// Keeps a single-line edit box free of line breaks, as such boxes behave on
// the tool's home platform: of a pasted or dropped text only the part before
// its first CR or LF goes in, where the caret was; what stood behind the
// caret stays. A text set from code is cut at its first CR or LF as well.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};

}  // namespace pagewick

#endif  // PAGEWICK_APP_WIDGET_TEXT_H_
