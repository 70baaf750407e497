// GoogleTest with a QApplication, for tests that drive the shelf.
#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>

#include "shelf/shelf_text.h"
#include "support/temp_folder.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  // QSettings keeps the folder it finds first: the shelves of this run keep
  // their size and columns in one of the run's own, whatever a test sets
  // $XDG_CONFIG_HOME to later.
  ::setenv("XDG_CONFIG_HOME", (pagewick::MakeTempFolder() + "/settings").c_str(), 1);
  QApplication app(argc, argv);
  pagewick::InstallQtChinese();  // as the shelf's start-up does
  QSettings(QStringLiteral("pagewick"), QStringLiteral("pagewick-shelf")).sync();
  return RUN_ALL_TESTS();
}
