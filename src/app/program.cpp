// Start-up: the application object, the window, the message loop.
#include <QApplication>
#include <QIcon>

#include <csignal>
#include <memory>

#include "app/app_texts.h"
#include "app/main.h"

int main(int argc, char* argv[]) {
  // A file-size limit must end a write with a failure report, not the process.
  std::signal(SIGXFSZ, SIG_IGN);

  QApplication app(argc, argv);
  Q_INIT_RESOURCE(icons);
  QApplication::setApplicationName(QString::fromUtf8(pagewick::kApplicationTitle));
  QApplication::setApplicationVersion(QString::fromUtf8(pagewick::kApplicationVersion));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagewick.png")));
  QApplication::setDesktopFileName(QStringLiteral("pagewick"));

  auto form = std::make_unique<TForm1>();
  form->show();
  const int code = QApplication::exec();
  form.reset();
  return code;
}
