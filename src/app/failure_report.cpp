#include "app/failure_report.h"

#include <QApplication>
#include <QMessageBox>

#include "app/widget_text.h"
#include "base/gbk.h"

namespace pagewick {

std::string FailureReportText(std::string_view message) {
  std::string text(message);
  if (text.empty()) return text;
  // Find where the last character starts by reading from the front, so a
  // trail byte is never mistaken for a character of its own.
  size_t last = 0;
  for (size_t i = 0; i < text.size();) {
    last = i;
    const bool double_byte =
        IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
    i += double_byte ? 2 : 1;
  }
  if (std::string_view(text).substr(last) > std::string_view(".")) text += '.';
  return text;
}

void ShowFailureBox(std::string_view text) {
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                  ToWidgetText(text), QMessageBox::Ok);
  // A server's status line is shown as sent, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace pagewick
