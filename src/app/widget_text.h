// The edge between the tool's GBK bytes and Qt's widget text.
//
// Policy: a character GBK lacks becomes "?" on the way in; bytes that are not
// valid GBK show as U+FFFD on the way out, never dropped and never a crash.
#ifndef PAGEWICK_APP_WIDGET_TEXT_H_
#define PAGEWICK_APP_WIDGET_TEXT_H_

#include <QString>

#include <string>
#include <string_view>

namespace pagewick {

QString ToWidgetText(std::string_view gbk);
std::string FromWidgetText(const QString& text);

// A program text written in UTF-8 in the source, as GBK bytes.
std::string Gbk(std::string_view utf8);

}  // namespace pagewick

#endif  // PAGEWICK_APP_WIDGET_TEXT_H_
