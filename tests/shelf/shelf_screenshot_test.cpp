// A picture of the shelf with a few novels after an update, as an X server
// shows it, for people to look at: PAGEWICK_SHELF_SCREENSHOT names the PNG
// to write (the ctest entry runs this under xvfb-run on the xcb platform).
// Without it the test has nothing to do and skips.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <set>

#include "shelf/shelf_window.h"
#include "shelf_fixture.h"

namespace pagewick {
namespace {

class ShelfScreenshotTest : public ShelfFixture {};

TEST_F(ShelfScreenshotTest, TheShelfWithAFewNovelsAsTheServerShowsIt) {
  const QString file = qEnvironmentVariable("PAGEWICK_SHELF_SCREENSHOT");
  if (file.isEmpty()) GTEST_SKIP() << "PAGEWICK_SHELF_SCREENSHOT names no file";
  AddAll();
  ShelfWindow shelf(Options());
  shelf.resize(1000, 360);
  shelf.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shelf));
  QTest::mouseClick(shelf.button(QStringLiteral("updateAll")), Qt::LeftButton);
  ASSERT_TRUE(WaitForUpdate(shelf));
  shelf.table()->selectRow(0);
  QTest::qWait(200);  // the server draws what the last events asked for

  // The window as the server has it, not as Qt would paint it afresh.
  QPixmap shot = shelf.screen()->grabWindow(shelf.winId());
  if (shot.isNull()) shot = shelf.grab();
  const QImage image = shot.toImage();
  ASSERT_GE(image.width(), 600);
  ASSERT_GE(image.height(), 200);
  // Drawn, not one plain colour: rows, texts and buttons give many colours.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 20u);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
  ASSERT_TRUE(image.save(file, "PNG")) << file.toStdString();
  std::printf("screenshot: %s (%dx%d, platform %s)\n", qPrintable(file), image.width(),
              image.height(), qPrintable(QGuiApplication::platformName()));
}

}  // namespace
}  // namespace pagewick
