// The installed icons of the hicolor theme against the pixel art they come
// from: in each size folder (NxN) an icon as large as the folder says, the
// 32 x 32 one the drawing itself, the larger ones the drawing enlarged
// without smoothing (each pixel the drawing's pixel under its centre, so no
// colour appears that the drawing does not have).
//
// check_icons HICOLOR_DIR DRAWING.png

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_icons HICOLOR_DIR DRAWING.png\n");
    return 2;
  }
  const QDir hicolor(QString::fromLocal8Bit(argv[1]));
  const QImage drawing = Load(QString::fromLocal8Bit(argv[2]));
  if (drawing.isNull()) {
    std::fprintf(stderr, "FAIL: cannot read the drawing %s\n", argv[2]);
    return 1;
  }

  const QRegularExpression sizeFolder(QStringLiteral("^([1-9][0-9]*)x\\1$"));
  const QStringList folders = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& folder : folders) {
    const QRegularExpressionMatch match = sizeFolder.match(folder);
    if (!match.hasMatch()) {
      Fail(hicolor.filePath(folder) + ": not a folder of one size (NxN)");
      continue;
    }
    CheckIcon(hicolor.filePath(folder + QStringLiteral("/apps/tarvel.png")), drawing,
              match.captured(1).toInt());
  }
  if (folders.isEmpty()) Fail(hicolor.path() + ": no icons");

  if (failures == 0) std::printf("%lld icons match the drawing\n", static_cast<long long>(folders.size()));
  return failures == 0 ? 0 : 1;
}
