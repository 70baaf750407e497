#include "app/widget_text.h"

#include <QLineEdit>

#include <unordered_map>

#include "base/text_codec.h"

namespace pagewick {

namespace {

// What an edit box showed when its bytes were last set or read. A download
// reads every box for every chapter; a table beside the boxes answers that
// without converting or looking up properties by name.
struct BoxBytes {
  bool set = false;  // bytes given by SetEditBytes
  QString shown;
  std::string bytes;
  bool edited = false;  // the last edited text read, and its bytes
  QString edited_shown;
  std::string edited_bytes;
};

BoxBytes& KeptFor(const QLineEdit* box) {
  static std::unordered_map<const QLineEdit*, BoxBytes> table;
  auto [entry, added] = table.try_emplace(box);
  if (added) {
    // A later box may be made at the same address.
    QObject::connect(box, &QObject::destroyed, [box] { table.erase(box); });
  }
  return entry->second;
}

}  // namespace

QString ToWidgetText(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8WithPrivateUse(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromWidgetText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Utf8ToGbkWithPrivateUse(
      std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

void SetEditBytes(QLineEdit* box, std::string_view gbk) {
  const QString text = ToWidgetText(gbk);
  box->setText(text);
  // A box that had to change the text (a line break cut off) holds other
  // bytes now; those are read from its text.
  BoxBytes& kept = KeptFor(box);
  kept.set = box->text() == text;
  kept.shown = kept.set ? text : QString();
  kept.bytes = kept.set ? std::string(gbk) : std::string();
}

std::string EditBytes(const QLineEdit* box) {
  const QString text = box->text();
  BoxBytes& kept = KeptFor(box);
  if (kept.set && kept.shown == text) return kept.bytes;
  if (kept.edited && kept.edited_shown == text) return kept.edited_bytes;
  // The same text always converts to the same bytes, so keeping them
  // changes nothing the box shows or gives.
  kept.edited = true;
  kept.edited_shown = text;
  kept.edited_bytes = FromWidgetText(text);
  return kept.edited_bytes;
}

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const {
  // The box never holds a break, so every break comes from the text just
  // put in, which ends at the caret: keep what precedes the first break and
  // what follows the caret.
  qsizetype cut = input.indexOf(u'\n');
  const qsizetype cr = input.indexOf(u'\r');
  if (cut < 0 || (cr >= 0 && cr < cut)) cut = cr;
  if (cut < 0) return Acceptable;
  const qsizetype rest = pos > cut ? pos : input.size();
  input = input.left(cut) + input.mid(rest);
  pos = static_cast<int>(cut);
  return Acceptable;
}

}  // namespace pagewick
