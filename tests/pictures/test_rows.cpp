// A pick keeps only what the icon and the preview need: the icon saved from
// it is byte for byte the one a whole decode gives, for every format and
// size class (pictures decoded whole when opened, and larger ones decoded
// row by row), every orientation and coding of JPEG, and bitmaps read by
// position or decoded through.
#include <QtTest>

#include "common/jpeg_writer.h"
#include "common/testing.h"
#include "common/window_driver.h"
#include "convert/resample.h"
#include "core/le.h"
#include "forms/app.h"
#include "mainwin/tarvel.h"
#include "picture/load.h"
#include "picture/surface.h"
#include "wmf_writer.h"

namespace {

// An 8-bit bitmap of `width` × `height` over a palette of 256 greys and
// colours, index (x * 7 + y * 3) % 256, either stored plainly (bottom-up,
// or top-down) or run-length coded in runs of up to 255 alike pixels.
QByteArray Bitmap8(int width, int height, bool runs, bool topDown) {
  auto index = [](int x, int y) { return std::uint8_t((x / 5 * 7 + y / 3 * 3) % 256); };
  QByteArray bits;
  for (int s = 0; s < height; ++s) {
    const int y = topDown ? s : height - 1 - s;
    if (!runs) {
      for (int x = 0; x < width; ++x) bits.append(char(index(x, y)));
      while (bits.size() % 4) bits.append('\0');
      continue;
    }
    for (int x = 0; x < width;) {
      int n = 1;
      while (x + n < width && n < 255 && index(x + n, y) == index(x, y)) ++n;
      bits.append(char(n)).append(char(index(x, y)));
      x += n;
    }
    bits.append('\0').append('\0');
  }
  if (runs) bits.append('\0').append('\1');
  QByteArray file("BM");
  testing::PutLittleEndian(file, std::uint32_t(14 + 40 + 1024 + bits.size()), 4);
  testing::PutLittleEndian(file, 0, 4);
  testing::PutLittleEndian(file, 14 + 40 + 1024, 4);
  testing::PutLittleEndian(file, 40, 4);
  testing::PutLittleEndian(file, std::uint32_t(width), 4);
  testing::PutLittleEndian(file, std::uint32_t(topDown ? -height : height), 4);
  testing::PutLittleEndian(file, 1, 2);
  testing::PutLittleEndian(file, 8, 2);
  testing::PutLittleEndian(file, runs ? 1 : 0, 4);
  for (int i = 0; i < 5; ++i) testing::PutLittleEndian(file, 0, 4);
  for (int i = 0; i < 256; ++i) testing::PutLittleEndian(file, std::uint32_t(i * 0x010307) & 0xFFFFFF, 4);
  return file + bits;
}

// A JPEG of the test pattern; `progressive` for one of several scans, `grey`
// for one component, `h` × `v` the luma's sampling (2 × 2 is 4:2:0).
QByteArray Jpeg(int width, int height, bool progressive = false, bool grey = false, int h = 2, int v = 2) {
  const QImage pattern = testing::Pattern(width, height);
  return testing::EncodeJpeg(
      width, height, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_RGB,
      [&](int y, std::vector<unsigned char>& row) {
        for (int x = 0; x < width; ++x) {
          const QRgb p = pattern.pixel(x, y);
          if (grey) {
            row[std::size_t(x)] = std::uint8_t(qGray(p));
          } else {
            row[std::size_t(x) * 3] = std::uint8_t(qRed(p));
            row[std::size_t(x) * 3 + 1] = std::uint8_t(qGreen(p));
            row[std::size_t(x) * 3 + 2] = std::uint8_t(qBlue(p));
          }
        }
      },
      [&](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 90, TRUE);
        if (!grey) {
          c.comp_info[0].h_samp_factor = h;
          c.comp_info[0].v_samp_factor = v;
        }
        if (progressive) jpeg_simple_progression(&c);
      });
}

// A GIF of `width` × `height` over 256 colours, index as in Bitmap8;
// `interlaced` marks its rows as stored in four passes, `screen` sets a
// logical screen of its own (the picture at `at` on it), `transparent` an
// index that is transparent, and `keep` cuts the file to that fraction.
QByteArray Gif(int width, int height, bool interlaced = false, QSize screen = {}, QPoint at = {},
               int transparent = -1, double keep = 1.0) {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x030701 & 0xFFFFFF);
  testing::GifFrame frame;
  frame.indexes.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.indexes.push_back(std::uint8_t((x / 5 * 7 + y / 3 * 3) % 256));
  QByteArray file = testing::EncodeGif(width, height, palette, {frame}, transparent);
  // The header, the 256 colours and the graphic control block come first.
  const int descriptor = 13 + 768 + 8;
  Q_ASSERT(file[descriptor] == '\x2C');
  auto put16 = [&](int offset, int value) {
    file[offset] = char(value & 0xFF);
    file[offset + 1] = char(value >> 8);
  };
  if (!screen.isEmpty()) {
    put16(6, screen.width());
    put16(8, screen.height());
  }
  put16(descriptor + 1, at.x());
  put16(descriptor + 3, at.y());
  if (interlaced) file[descriptor + 9] = char(file[descriptor + 9] | 0x40);
  return file.left(qsizetype(double(file.size()) * keep));
}

QByteArray Bmp24(int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  testing::Pattern(width, height).save(&buffer, "BMP");
  return bytes;
}

// A metafile drawing (pen, brush, shapes, a line across, a stretched bitmap
// and text) that fills a window of `window` units, a pixel each, or a
// placeable box of that many units at `inch` an inch.
QByteArray Metafile(QSize window, int inch = 0) {
  test::WmfWriter w;
  if (inch) w.Placeable(0, 0, window.width(), window.height(), inch);
  // Positions on a grid of 200 × 100.
  const auto x = [&](int v) { return v * window.width() / 200; };
  const auto y = [&](int v) { return v * window.height() / 100; };
  const QByteArray dib = test::WmfWriter::Dib({{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}});
  return w.WindowExt(window.width(), window.height())
      .Pen(0, std::max(1, y(2)), 0xFF0000FF)
      .Brush(0, 0xFFFF0000)
      .Select(0)
      .Select(1)
      .Rectangle(x(10), y(10), x(60), y(40))
      .Ellipse(x(70), y(10), x(120), y(60))
      .MoveTo(x(5), y(90))
      .LineTo(x(190), y(70))
      .StretchDib(dib, 2, 2, x(130), y(10), x(40), y(40))
      .Font(-y(15), "Liberation Sans")
      .Select(2)
      .BkMode(1)
      .TextOut(x(10), y(50), "Hg")
      .Bytes();
}

// The canvas a whole decode of `picture` gives: the source box's surface
// holding all of it, converted by the same resampling.
QImage IconOfWhole(const picture::Picture& picture, picture::Colour sourceBack, picture::Colour canvasBack) {
  picture::Surface source(1, 1, sourceBack);
  source.Draw(picture::Picture(picture.Image()), true);
  picture::Surface canvas(29, 29, canvasBack);
  state::ProgramState s;
  convert::Resample(s, source, canvas);
  return canvas.Pixels();
}

}  // namespace

class TestRows : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

 private slots:
  void initTestCase() {
    forms::InitToolkit();
    QVERIFY(dir.isValid());
  }

  void iconIsTheWholeDecodesIcon_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");  // the natural size
    // Decoded whole when opened.
    QTest::newRow("JPEG 1 × 1") << Jpeg(1, 1) << QSize(1, 1);
    QTest::newRow("JPEG 3 × 4000") << Jpeg(3, 4000) << QSize(3, 4000);
    QTest::newRow("JPEG 4000 × 3") << Jpeg(4000, 3) << QSize(4000, 3);
    QTest::newRow("JPEG 640 × 480, turned a quarter")
        << testing::WithExifOrientation(Jpeg(640, 480), 6) << QSize(480, 640);
    QTest::newRow("bitmap 24-bit 640 × 480") << Bmp24(640, 480) << QSize(640, 480);
    QTest::newRow("run-length bitmap 300 × 200") << Bitmap8(300, 200, true, false) << QSize(300, 200);
    QTest::newRow("metafile 300 × 200") << Metafile(QSize(300, 200)) << QSize(300, 200);
    QTest::newRow("GIF 300 × 200") << Gif(300, 200) << QSize(300, 200);
    // Just past the size GIFs and bitmaps are decoded whole at.
    QTest::newRow("GIF interlaced 1448 × 1086") << Gif(1448, 1086, true) << QSize(1448, 1086);
    QTest::newRow("run-length bitmap 1448 × 1086") << Bitmap8(1448, 1086, true, false) << QSize(1448, 1086);
    // Decoded row by row.
    QTest::newRow("JPEG 4:2:0 2600 × 1900") << Jpeg(2600, 1900) << QSize(2600, 1900);
    QTest::newRow("JPEG 4:2:2 2600 × 1900") << Jpeg(2600, 1900, false, false, 2, 1) << QSize(2600, 1900);
    QTest::newRow("JPEG 4:4:0 2600 × 1900") << Jpeg(2600, 1900, false, false, 1, 2) << QSize(2600, 1900);
    QTest::newRow("JPEG grey 2600 × 1900") << Jpeg(2600, 1900, false, true) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 2600 × 1900") << Jpeg(2600, 1900, true) << QSize(2600, 1900);
    QTest::newRow("JPEG 70 × 65000") << Jpeg(70, 65000) << QSize(70, 65000);
    QTest::newRow("JPEG 65000 × 70") << Jpeg(65000, 70) << QSize(65000, 70);
    for (int orientation = 2; orientation <= 8; ++orientation) {
      const bool quarter = orientation >= 5;
      QTest::addRow("JPEG 2600 × 1900, orientation %d", orientation)
          << testing::WithExifOrientation(Jpeg(2600, 1900), orientation)
          << (quarter ? QSize(1900, 2600) : QSize(2600, 1900));
    }
    QTest::newRow("bitmap 24-bit 2600 × 1900") << Bmp24(2600, 1900) << QSize(2600, 1900);
    QTest::newRow("bitmap 8-bit top-down 2600 × 1900")
        << Bitmap8(2600, 1900, false, true) << QSize(2600, 1900);
    QTest::newRow("run-length bitmap 2600 × 1900") << Bitmap8(2600, 1900, true, false) << QSize(2600, 1900);
    QTest::newRow("GIF 2600 × 1900") << Gif(2600, 1900) << QSize(2600, 1900);
    QTest::newRow("GIF interlaced 2600 × 1900") << Gif(2600, 1900, true) << QSize(2600, 1900);
    QTest::newRow("GIF 2600 × 1900 at 200, 150 on 3000 × 2200, transparent")
        << Gif(2600, 1900, false, QSize(3000, 2200), QPoint(200, 150), 7) << QSize(3000, 2200);
    QTest::newRow("GIF 2600 × 1900 past the right of a 2500 × 1900 screen")
        << Gif(2600, 1900, false, QSize(2500, 1900)) << QSize(2500, 1900);
    QTest::newRow("GIF interlaced 2600 × 1900, cut")
        << Gif(2600, 1900, true, {}, {}, -1, 0.6) << QSize(2600, 1900);
    QTest::newRow("GIF 2600 × 1900, cut") << Gif(2600, 1900, false, {}, {}, -1, 0.6) << QSize(2600, 1900);
    // Drawn band by band.
    QTest::newRow("metafile window 5000 × 3000") << Metafile(QSize(5000, 3000)) << QSize(5000, 3000);
    QTest::newRow("metafile window 16384 × 300") << Metafile(QSize(16384, 300)) << QSize(16384, 300);
    QTest::newRow("metafile window 300 × 16384") << Metafile(QSize(300, 16384)) << QSize(300, 16384);
    // 12,000 × 9,000 units at 360 an inch: 3200 × 2400 pixels at 96.
    QTest::newRow("placeable metafile 3200 × 2400") << Metafile(QSize(12000, 9000), 360) << QSize(3200, 2400);
  }
  void iconIsTheWholeDecodesIcon() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    testing::WriteBytes(dir.filePath("picked.pic"), file);
    mainwin::tarvel w;
    w.File1.SetPattern("*.pic");
    w.Show();
    w.Dir1.SetPath(dir.path().toStdString());
    QVERIFY(testing::PickPicture(w, "picked.pic"));
    QCOMPARE(w.State().ImageName, std::string("picked.pic"));
    QCOMPARE(QSize(int(w.Picture1.ScaleWidth()), int(w.Picture1.ScaleHeight())), size);
    QVERIFY(!w.Image1.Shown().IsEmpty());
    testing::Convert(w);
    const QImage icon = w.Picture3.Image().Image();

    const picture::Picture whole = picture::LoadPicture(dir.filePath("picked.pic").toStdString());
    QCOMPARE(whole.Image().size(), size);
    QVERIFY(testing::SamePixels(icon, IconOfWhole(whole, w.Picture1.BackColor(), w.Picture3.BackColor())));
  }

  // A large picture that cannot be decoded is refused at the pick, while
  // its rows are decoded beside its preview: one message naming the file,
  // nothing picked, the preview empty, and a convert does nothing.
  void brokenLargePictureLeavesNothingPicked_data() {
    QTest::addColumn<QByteArray>("file");
    const QByteArray jpeg = Jpeg(2600, 1900), progressive = Jpeg(2600, 1900, true);
    QTest::newRow("JPEG cut") << jpeg.left(jpeg.size() * 3 / 5);
    QTest::newRow("progressive JPEG cut") << progressive.left(progressive.size() * 3 / 5);
    QTest::newRow("JPEG cut, turned a quarter")
        << testing::WithExifOrientation(jpeg, 6).left(jpeg.size() * 3 / 5);
  }
  void brokenLargePictureLeavesNothingPicked() {
    QFETCH(QByteArray, file);
    testing::WriteBytes(dir.filePath("good.pic"), Jpeg(64, 48));
    testing::WriteBytes(dir.filePath("broken.pic"), file);
    mainwin::tarvel w;
    w.File1.SetPattern("*.pic");
    w.Show();
    w.Dir1.SetPath(dir.path().toStdString());
    testing::ErrorRecorder errors;
    QVERIFY(testing::PickPicture(w, "good.pic"));
    QVERIFY(errors.Errors().empty());
    QVERIFY(testing::PickPicture(w, "broken.pic"));
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QVERIFY(errors.Errors().front().Message().find("broken.pic") != std::string::npos);
    QVERIFY(w.State().ImageName.empty());
    QVERIFY(w.Image1.Shown().IsEmpty());
    const QImage before = w.Picture3.Image().Image();
    testing::Convert(w);
    QVERIFY(testing::SamePixels(w.Picture3.Image().Image(), before));
    QVERIFY(!w.Command3.Enabled());
  }
};

QTEST_MAIN(TestRows)
#include "test_rows.moc"
