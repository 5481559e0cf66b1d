// The installed icons of the hicolor theme against the pixel art they come
// from: in each size folder (NxN) an icon as large as the folder says, the
// 32 x 32 one the drawing itself, a size drawn for itself (SIZE=PNG) that
// drawing, the others the drawing scaled without smoothing (each pixel the
// drawing's pixel under its centre, so no colour appears that the drawing
// does not have); and in scalable/ the drawing as an SVG picture of
// rectangles on its pixel grid, each pixel covered once, in its colour.
//
// check_icons HICOLOR_DIR DRAWING.png [SIZE=DRAWING.png...]

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

int failures = 0;

void Fail(const QString& what) {
  std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
  ++failures;
}

QImage Load(const QString& path) {
  QImage image(path);
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_ARGB32);
}

void CheckIcon(const QString& path, const QImage& drawing, int size) {
  if (!QFileInfo::exists(path)) return Fail(path + ": missing");
  const QImage icon = Load(path);
  if (icon.isNull()) return Fail(path + ": not a picture");
  if (icon.width() != size || icon.height() != size)
    return Fail(QStringLiteral("%1: %2 x %3 pixels, not %4 x %4")
                    .arg(path)
                    .arg(icon.width())
                    .arg(icon.height())
                    .arg(size));
  for (int y = 0; y < size; ++y) {
    const int sy = (2 * y + 1) * drawing.height() / (2 * size);
    for (int x = 0; x < size; ++x) {
      const int sx = (2 * x + 1) * drawing.width() / (2 * size);
      const QRgb want = drawing.pixel(sx, sy), got = icon.pixel(x, y);
      if (got != want)
        return Fail(QStringLiteral("%1: pixel %2, %3 is #%4, the drawing's pixel %5, %6 is #%7")
                        .arg(path)
                        .arg(x)
                        .arg(y)
                        .arg(got, 8, 16, QLatin1Char('0'))
                        .arg(sx)
                        .arg(sy)
                        .arg(want, 8, 16, QLatin1Char('0')));
    }
  }
}

// The SVG picture drawn on the drawing's grid: its view box must be that
// grid, and each rectangle whole pixels of one opaque colour that no other
// rectangle covers.
void CheckScalable(const QString& path, const QImage& drawing) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Fail(path + ": missing");
  QImage drawn(drawing.size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  const QString grid = QStringLiteral("0 0 %1 %2").arg(drawing.width()).arg(drawing.height());
  QXmlStreamReader xml(&file);
  bool sawSvg = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (xml.name() == QLatin1String("svg")) {
      sawSvg = true;
      if (a.value(QLatin1String("viewBox")) != grid) return Fail(path + ": the view box is not " + grid);
      continue;
    }
    if (xml.name() != QLatin1String("rect"))
      return Fail(path + ": an element that is not a rectangle: " + xml.name().toString());
    bool ok[4];
    const int x = a.value(QLatin1String("x")).toInt(&ok[0]), y = a.value(QLatin1String("y")).toInt(&ok[1]);
    const int w = a.value(QLatin1String("width")).toInt(&ok[2]),
              h = a.value(QLatin1String("height")).toInt(&ok[3]);
    const QColor colour(a.value(QLatin1String("fill")).toString());
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || w < 1 || h < 1 || !colour.isValid())
      return Fail(path + ": a rectangle that is not whole pixels of one colour");
    for (int py = y; py < y + h; ++py)
      for (int px = x; px < x + w; ++px) {
        if (!drawn.rect().contains(px, py) || qAlpha(drawn.pixel(px, py)) != 0)
          return Fail(QStringLiteral("%1: pixel %2, %3 is outside the grid or covered twice")
                          .arg(path)
                          .arg(px)
                          .arg(py));
        drawn.setPixel(px, py, colour.rgb());
      }
  }
  if (xml.hasError() || !sawSvg) return Fail(path + ": not an SVG picture: " + xml.errorString());
  for (int y = 0; y < drawing.height(); ++y)
    for (int x = 0; x < drawing.width(); ++x)
      if (drawn.pixel(x, y) != drawing.pixel(x, y))
        return Fail(QStringLiteral("%1: pixel %2, %3 is #%4, the drawing's is #%5")
                        .arg(path)
                        .arg(x)
                        .arg(y)
                        .arg(drawn.pixel(x, y), 8, 16, QLatin1Char('0'))
                        .arg(drawing.pixel(x, y), 8, 16, QLatin1Char('0')));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: check_icons HICOLOR_DIR DRAWING.png [SIZE=DRAWING.png...]\n");
    return 2;
  }
  const QDir hicolor(QString::fromLocal8Bit(argv[1]));
  const QImage drawing = Load(QString::fromLocal8Bit(argv[2]));
  if (drawing.isNull()) {
    std::fprintf(stderr, "FAIL: cannot read the drawing %s\n", argv[2]);
    return 1;
  }
  std::map<int, QImage> ownDrawings;  // the sizes drawn for themselves
  for (int i = 3; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    const int size = argument.section(QLatin1Char('='), 0, 0).toInt();
    const QImage own = Load(argument.section(QLatin1Char('='), 1));
    if (size < 1 || own.width() != size || own.height() != size) {
      std::fprintf(stderr, "FAIL: %s is not SIZE=DRAWING.png of that size\n", argv[i]);
      return 1;
    }
    ownDrawings[size] = own;
  }

  const QRegularExpression sizeFolder(QStringLiteral("^([1-9][0-9]*)x\\1$"));
  const QStringList folders = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& folder : folders) {
    if (folder == QLatin1String("scalable")) {
      CheckScalable(hicolor.filePath(QStringLiteral("scalable/apps/tarvel.svg")), drawing);
      continue;
    }
    const QRegularExpressionMatch match = sizeFolder.match(folder);
    if (!match.hasMatch()) {
      Fail(hicolor.filePath(folder) + ": not a folder of one size (NxN)");
      continue;
    }
    const int size = match.captured(1).toInt();
    const auto own = ownDrawings.find(size);
    CheckIcon(hicolor.filePath(folder + QStringLiteral("/apps/tarvel.png")),
              own == ownDrawings.end() ? drawing : own->second, size);
  }
  if (folders.isEmpty()) Fail(hicolor.path() + ": no icons");

  if (failures == 0) std::printf("%lld icons match the drawing\n", static_cast<long long>(folders.size()));
  return failures == 0 ? 0 : 1;
}
