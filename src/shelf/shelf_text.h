// The edge between the engine's texts and Qt's widget text.
//
// The library speaks UTF-8 (names, sites, messages) and file-system bytes
// (paths); rules and pages are lossless GBK (base/lossless_gbk.h), which
// keeps every character, so nothing the user types into a rule is lost on
// its way to a file. Policy: malformed UTF-8 shows as U+FFFD; a path that
// is no UTF-8 goes through Qt's file-name codec both ways, so it reaches
// the system as the same bytes.
#ifndef PAGEWICK_SHELF_SHELF_TEXT_H_
#define PAGEWICK_SHELF_SHELF_TEXT_H_

#include <QLabel>
#include <QString>

#include <string>
#include <string_view>

namespace pagewick {

// UTF-8 (the library's texts, the program's own texts in the source).
QString FromUtf8(std::string_view utf8);
std::string ToUtf8(const QString& text);

// A UTF-8 text from outside (a name, a title, a site, a path, a message)
// as it is shown, never edited: control and bidirectional formatting
// characters made visible (VisibleText), so a name cannot turn a line
// around.
QString Shown(std::string_view utf8);

// Lossless GBK (rules, page text).
QString FromLossless(std::string_view lossless);
std::string ToLossless(const QString& text);

// A page's text with its LF CR line breaks (the window's) as single line
// breaks, for a text view.
QString FromLosslessLines(std::string_view lossless);

// File-system bytes.
QString FromPath(const std::string& path);
std::string ToPath(const QString& path);

// Shows `text` (the shelf's own words) in `label` with `detail` (the
// engine's or the system's English, which never stands in the text
// itself) as its tooltip.
void ShowWithDetail(QLabel* label, const QString& text, const QString& detail);

// Has Qt's own widgets (a file dialog, a text field's menu, a standard
// button, a date) speak Chinese like the shelf, from Qt's translations of
// qt6-translations-l10n, and makes Chinese the default locale. Call once the application exists; false when
// those translations are missing (the widgets then stay in English).
bool InstallQtChinese();

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_SHELF_TEXT_H_
