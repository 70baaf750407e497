/*
 * Converts text between the engine's byte strings and QString, and puts Qt's own widgets into
 * Chinese. Lossless GBK goes through UTF-8 in both directions, on top of FromUtf8() and ToUtf8().
 * Paths bypass that layer and use Qt's file-name codec.
 */
#include "shelf/shelf_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

#include "base/lossless_gbk.h"
#include "base/utf8.h"

namespace pagewick {

QString FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToUtf8(const QString& text) { return text.toStdString(); }

QString Shown(std::string_view utf8) { return FromUtf8(VisibleText(utf8)); }

QString FromLossless(std::string_view lossless) { return FromUtf8(LosslessGbkToUtf8(lossless)); }

std::string ToLossless(const QString& text) { return Utf8ToLosslessGbk(ToUtf8(text)); }

QString FromLosslessLines(std::string_view lossless) {
  QString text = FromLossless(lossless);
  // A CR never adds a line break of its own: "a\n\rb" becomes "a\nb", and a lone CR vanishes, so
  // "a\rb" becomes "ab".
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  text.remove(u'\r');
  return text;
}

QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void ShowWithDetail(QLabel* label, const QString& text, const QString& detail) {
  label->setText(text);
  label->setToolTip(detail);
}

bool InstallQtChinese() {
  // Dates and names of months in Qt's widgets too, whatever the desktop's
  // locale.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  auto translator = std::make_unique<QTranslator>();
  // installTranslator() takes no ownership, so a failure here lets the unique_ptr delete the
  // translator. The Chinese default locale stays set even then.
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return false;
  }
  // The application owns it from here.
  translator.release()->setParent(QCoreApplication::instance());
  return true;
}

}  // namespace pagewick
