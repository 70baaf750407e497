// Start-up: the application, the shelf over the user's library, the loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QIcon>

#include <cstdio>
#include <csignal>
#include <memory>

#include "library/library.h"
#include "shelf/shelf_options.h"
#include "shelf/shelf_text.h"
#include "shelf/shelf_window.h"

int main(int argc, char* argv[]) {
  // A file-size limit must end a write with a failure in its row, not the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);

  // The command line is read before the application connects to a display,
  // so --help and --version work without one.
  QCoreApplication::setApplicationName(QStringLiteral("pagewick-shelf"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PAGEWICK_VERSION));
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(pagewick::kShelfTitle) +
                                   QStringLiteral(": the library of followed web novels"));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption cacert(QStringLiteral("cacert"),
                                  QStringLiteral("PEM file of a CA to trust besides the system's"),
                                  QStringLiteral("FILE"));
  parser.addOption(cacert);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) {
    std::fprintf(stderr, "pagewick-shelf: %s\nTry pagewick-shelf --help\n",
                 parser.errorText().toLocal8Bit().constData());
    return 2;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("pagewick-shelf"));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("pagewick-shelf %s\n", PAGEWICK_VERSION);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QString::fromUtf8(pagewick::kShelfTitle));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/shelf/pagewick-shelf.png")));
  QApplication::setDesktopFileName(QStringLiteral("pagewick-shelf"));
  pagewick::InstallQtChinese();
  // The window's typeface, so that the two programs look alike.
  QFont song;
  song.setFamilies({QStringLiteral("SimSun"), QString::fromUtf8("宋体"), QStringLiteral("NSimSun"),
                    QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW")});
  song.setPixelSize(12);
  QApplication::setFont(song);

  pagewick::ShelfOptions options;
  options.place = pagewick::DefaultLibraryPlace();
  options.fetch.http.extraCaFile = pagewick::ToPath(parser.value(cacert));
  auto shelf = std::make_unique<pagewick::ShelfWindow>(std::move(options));
  shelf->show();
  const int code = QApplication::exec();
  shelf.reset();
  return code;
}
