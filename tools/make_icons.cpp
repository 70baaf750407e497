// Draws the application icons at every size the desktop asks for and writes
// them as PNG files into the folder given as the first argument: the
// window's (a closed book with a download arrow), or with "shelf" as the
// second argument the shelf's (the same red book among others on a shelf).
// Build and run: cmake --build build --target pagewick_make_icons &&
//   QT_QPA_PLATFORM=offscreen build/src/app/pagewick_make_icons src/app/icons
//   QT_QPA_PLATFORM=offscreen build/src/app/pagewick_make_icons src/shelf/icons shelf
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Books standing on a shelf: the window's red book, a blue and a green one
// and one leaning, on a wooden board; at the smallest sizes three upright.
void DrawShelf(QPainter& p, int size) {
  const qreal s = size;
  p.setPen(Qt::NoPen);
  struct Spine {
    qreal left, top, width;
    QColor light, dark;
  };
  const Spine spines[] = {
      {0.08, 0.14, 0.20, QColor(196, 48, 43), QColor(128, 24, 24)},
      {0.31, 0.24, 0.17, QColor(52, 101, 164), QColor(32, 64, 112)},
      {0.51, 0.18, 0.19, QColor(78, 154, 6), QColor(46, 96, 4)},
  };
  const qreal floor = 0.80;
  if (size >= 24) {
    // A fourth book leans on the third, behind it.
    p.save();
    p.translate(s * 0.93, s * floor);
    p.rotate(-20);
    QRectF book(-s * 0.17, -s * 0.60, s * 0.17, s * 0.60);
    QLinearGradient shade(book.topLeft(), book.topRight());
    shade.setColorAt(0, QColor(245, 238, 220));
    shade.setColorAt(1, QColor(200, 188, 160));
    p.setBrush(shade);
    p.drawRoundedRect(book, s * 0.03, s * 0.03);
    p.restore();
  }
  for (const Spine& spine : spines) {
    const QRectF book(s * spine.left, s * spine.top, s * spine.width, s * (floor - spine.top));
    QLinearGradient shade(book.topLeft(), book.topRight());
    shade.setColorAt(0, spine.light);
    shade.setColorAt(1, spine.dark);
    p.setBrush(shade);
    p.drawRoundedRect(book, s * 0.03, s * 0.03);
    if (size >= 32) {
      // Two gilt bands across the spine.
      p.setBrush(QColor(250, 204, 60));
      for (qreal band : {0.12, 0.72}) {
        const qreal y = book.top() + book.height() * band;
        p.drawRect(QRectF(book.left() + s * 0.02, y, book.width() - s * 0.04, s * 0.035));
      }
    }
  }
  // The board.
  QLinearGradient wood(QPointF(0, s * floor), QPointF(0, s * 0.94));
  wood.setColorAt(0, QColor(193, 125, 17));
  wood.setColorAt(1, QColor(143, 89, 2));
  p.setBrush(wood);
  p.drawRoundedRect(QRectF(s * 0.02, s * floor, s * 0.96, s * 0.14), s * 0.03, s * 0.03);
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const bool shelf = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("shelf");
  QDir().mkpath(folder);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    if (shelf) {
      QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      DrawShelf(p, size);
      p.end();
      image.save(QStringLiteral("%1/pagewick-shelf-%2.png").arg(folder).arg(size));
      continue;
    }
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
