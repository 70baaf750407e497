// GoogleTest with a QApplication, for tests that drive the real window.
#include <QApplication>

#include <gtest/gtest.h>

#include "app/app_texts.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(pagewick::kApplicationTitle));
  return RUN_ALL_TESTS();
}
