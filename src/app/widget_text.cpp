#include "app/widget_text.h"

#include <QByteArray>
#include <QLineEdit>
#include <QVariant>

#include "base/text_codec.h"

namespace pagewick {

namespace {

// Dynamic properties of an edit box: the bytes set from code and the text
// they were shown as.
constexpr char kBytesProperty[] = "pagewickBytes";
constexpr char kShownProperty[] = "pagewickShown";
// The last edited text read and its bytes.
constexpr char kEditedBytesProperty[] = "pagewickEditedBytes";
constexpr char kEditedShownProperty[] = "pagewickEditedShown";

// The bytes kept under `bytesName` when the box still shows what
// `shownName` holds.
bool KeptBytes(const QLineEdit* box, const QString& text, const char* shownName,
               const char* bytesName, std::string* bytes) {
  const QVariant shown = box->property(shownName);
  if (!shown.isValid() || shown.toString() != text) return false;
  const QByteArray kept = box->property(bytesName).toByteArray();
  bytes->assign(kept.constData(), static_cast<size_t>(kept.size()));
  return true;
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
  const bool kept = box->text() == text;
  box->setProperty(kShownProperty, kept ? QVariant(text) : QVariant());
  box->setProperty(kBytesProperty,
                   kept ? QVariant(QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())))
                        : QVariant());
}

std::string EditBytes(const QLineEdit* box) {
  const QString text = box->text();
  std::string bytes;
  if (KeptBytes(box, text, kShownProperty, kBytesProperty, &bytes)) return bytes;
  if (KeptBytes(box, text, kEditedShownProperty, kEditedBytesProperty, &bytes)) return bytes;
  // A download reads every box for every chapter; converting an edited
  // text once is enough. The same text always converts to the same bytes,
  // so keeping them changes nothing the box shows or gives.
  bytes = FromWidgetText(text);
  auto* cache = const_cast<QLineEdit*>(box);
  cache->setProperty(kEditedShownProperty, text);
  cache->setProperty(kEditedBytesProperty,
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return bytes;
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
