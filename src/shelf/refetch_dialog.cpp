/*
 * Asks in a modal dialog which chapters of the chosen novels to download again, all or a range,
 * and writes the answer into the caller's request. The widgets belong to the dialog on the stack
 * and go with it, so their values are read before the function returns. On cancel the request is
 * left untouched.
 */
#include "shelf/refetch_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

#include "shelf/shelf_text.h"

namespace pagewick {

bool AskRefetch(QWidget* parent, const QString& names, size_t listed, LibraryRequest* request) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("refetchDialog"));
  dialog.setWindowTitle(QStringLiteral("重新下载"));
  auto* layout = new QGridLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("重新下载《%1》的章节，网站改过的章节会替换书中的旧文字。")
                                   .arg(names),
                               &dialog),
                    0, 0, 1, 4);
  auto* all = new QRadioButton(QStringLiteral("全部章节(&A)"), &dialog);
  all->setObjectName(QStringLiteral("all"));
  auto* range = new QRadioButton(QStringLiteral("第(&R)"), &dialog);
  range->setObjectName(QStringLiteral("range"));
  // The lower bound keeps the boxes' range valid when nothing is listed (0 gives 1 to 1), and the
  // upper one keeps the conversion to int from overflowing.
  const int most = static_cast<int>(std::clamp<size_t>(listed, 1, 999999999));
  auto* from = new QSpinBox(&dialog);
  from->setObjectName(QStringLiteral("from"));
  from->setRange(1, most);
  auto* to = new QSpinBox(&dialog);
  to->setObjectName(QStringLiteral("to"));
  to->setRange(1, most);
  to->setValue(most);
  // This is set before the signals are connected, so the boxes are disabled by hand to match.
  all->setChecked(true);
  from->setEnabled(false);
  to->setEnabled(false);
  QObject::connect(range, &QRadioButton::toggled, from, &QSpinBox::setEnabled);
  QObject::connect(range, &QRadioButton::toggled, to, &QSpinBox::setEnabled);
  // The two handlers keep from <= to by moving the other box. With 5 to 10, setting from to 12
  // lifts to to 12; its own handler then finds them equal and stops, so they cannot chase each
  // other.
  QObject::connect(from, &QSpinBox::valueChanged, to, [to](int value) {
    if (to->value() < value) to->setValue(value);
  });
  QObject::connect(to, &QSpinBox::valueChanged, from, [from](int value) {
    if (from->value() > value) from->setValue(value);
  });
  layout->addWidget(all, 1, 0, 1, 4);
  layout->addWidget(range, 2, 0);
  layout->addWidget(from, 2, 1);
  layout->addWidget(new QLabel(QStringLiteral("至"), &dialog), 2, 2);
  layout->addWidget(to, 2, 3);
  layout->addWidget(new QLabel(QStringLiteral("章"), &dialog), 2, 4);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("重新下载"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons, 3, 0, 1, 5);
  if (dialog.exec() != QDialog::Accepted) return false;
  // All chapters is written as 1 and 0, a pair no range can give because both boxes start at 1.
  request->refetchFirst = range->isChecked() ? static_cast<size_t>(from->value()) : 1;
  request->refetchLast = range->isChecked() ? static_cast<size_t>(to->value()) : 0;
  return true;
}

}  // namespace pagewick
