// Draws the application icon at every size the desktop asks for and writes
// them as PNG files into the folder given as the first argument.
// Build and run: cmake --build build --target pagewick_make_icons &&
//   QT_QPA_PLATFORM=offscreen build/src/app/pagewick_make_icons src/app/icons
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(folder);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A closed book: dark red cover with a light page edge and a bookmark.
    QRectF cover(s * 0.14, s * 0.06, s * 0.72, s * 0.88);
    QLinearGradient shade(cover.topLeft(), cover.bottomRight());
    shade.setColorAt(0, QColor(196, 48, 43));
    shade.setColorAt(1, QColor(128, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 238, 220));
    p.drawRoundedRect(cover.adjusted(s * 0.04, s * 0.02, s * 0.04, s * 0.02), s * 0.05, s * 0.05);
    p.setBrush(shade);
    p.drawRoundedRect(cover, s * 0.06, s * 0.06);
    p.setBrush(QColor(250, 204, 60));
    QPainterPath mark;
    mark.moveTo(s * 0.58, s * 0.06);
    mark.lineTo(s * 0.72, s * 0.06);
    mark.lineTo(s * 0.72, s * 0.40);
    mark.lineTo(s * 0.65, s * 0.33);
    mark.lineTo(s * 0.58, s * 0.40);
    mark.closeSubpath();
    p.drawPath(mark);
    if (size >= 32) {
      // The down arrow of a download, on the cover.
      p.setBrush(QColor(255, 255, 255, 230));
      QPainterPath arrow;
      arrow.moveTo(s * 0.42, s * 0.42);
      arrow.lineTo(s * 0.58, s * 0.42);
      arrow.lineTo(s * 0.58, s * 0.62);
      arrow.lineTo(s * 0.70, s * 0.62);
      arrow.lineTo(s * 0.50, s * 0.84);
      arrow.lineTo(s * 0.30, s * 0.62);
      arrow.lineTo(s * 0.42, s * 0.62);
      arrow.closeSubpath();
      p.drawPath(arrow);
    }
    p.end();
    image.save(QStringLiteral("%1/pagewick-%2.png").arg(folder).arg(size));
  }
  return 0;
}
