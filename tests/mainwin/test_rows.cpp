// A pick keeps only what the icon and the preview need: the icon saved from
// it is byte for byte the one a whole decode gives, for every format and
// size class (pictures decoded whole when opened, and larger ones decoded
// row by row), every orientation and coding of JPEG, and bitmaps read by
// position or decoded through.
#include <unistd.h>

#include <QtTest>

#include "common/picture_fixtures.h"
#include "common/testing.h"
#include "common/window_driver.h"
#include "convert/resample.h"
#include "core/error.h"
#include "forms/app.h"
#include "mainwin/tarvel.h"
#include "picture/load.h"
#include "picture/surface.h"
#include "wmf_writer.h"

namespace {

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
    QTest::newRow("JPEG 1 × 1") << testing::Jpeg(1, 1) << QSize(1, 1);
    QTest::newRow("JPEG 3 × 4000") << testing::Jpeg(3, 4000) << QSize(3, 4000);
    QTest::newRow("JPEG 4000 × 3") << testing::Jpeg(4000, 3) << QSize(4000, 3);
    QTest::newRow("JPEG 640 × 480, turned a quarter")
        << testing::WithExifOrientation(testing::Jpeg(640, 480), 6) << QSize(480, 640);
    QTest::newRow("bitmap 24-bit 640 × 480") << testing::Bmp24(640, 480) << QSize(640, 480);
    QTest::newRow("run-length bitmap 300 × 200")
        << testing::Bitmap8(300, 200, true, false) << QSize(300, 200);
    QTest::newRow("metafile 300 × 200") << testing::Metafile(QSize(300, 200)) << QSize(300, 200);
    QTest::newRow("GIF 300 × 200") << testing::Gif(300, 200) << QSize(300, 200);
    // Just past the size GIFs and bitmaps are decoded whole at.
    QTest::newRow("GIF interlaced 1448 × 1086") << testing::Gif(1448, 1086, true) << QSize(1448, 1086);
    QTest::newRow("run-length bitmap 1448 × 1086")
        << testing::Bitmap8(1448, 1086, true, false) << QSize(1448, 1086);
    // Decoded row by row.
    QTest::newRow("JPEG 4:2:0 2600 × 1900") << testing::Jpeg(2600, 1900) << QSize(2600, 1900);
    QTest::newRow("JPEG 4:2:2 2600 × 1900")
        << testing::Jpeg(2600, 1900, false, false, 2, 1) << QSize(2600, 1900);
    QTest::newRow("JPEG 4:4:0 2600 × 1900")
        << testing::Jpeg(2600, 1900, false, false, 1, 2) << QSize(2600, 1900);
    QTest::newRow("JPEG grey 2600 × 1900") << testing::Jpeg(2600, 1900, false, true) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:2:0 2600 × 1900")
        << testing::Jpeg(2600, 1900, true) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:2:2 2600 × 1900")
        << testing::Jpeg(2600, 1900, true, false, 2, 1) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:4:0 2600 × 1900")
        << testing::Jpeg(2600, 1900, true, false, 1, 2) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:4:4 2600 × 1900")
        << testing::Jpeg(2600, 1900, true, false, 1, 1) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:1:1 2600 × 1900")
        << testing::Jpeg(2600, 1900, true, false, 4, 1) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive grey 2600 × 1900")
        << testing::Jpeg(2600, 1900, true, true) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:2:0 2600 × 1900, its refining scans left out")
        << testing::Jpeg(2600, 1900, true, false, 2, 2, 5) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 4:2:2 2600 × 1900, its refining scans left out")
        << testing::Jpeg(2600, 1900, true, false, 2, 1, 5) << QSize(2600, 1900);
    QTest::newRow("JPEG progressive 70 × 65000") << testing::Jpeg(70, 65000, true) << QSize(70, 65000);
    QTest::newRow("JPEG progressive 65000 × 70") << testing::Jpeg(65000, 70, true) << QSize(65000, 70);
    for (int orientation : {3, 6, 7}) {
      QTest::addRow("JPEG progressive 2600 × 1900, orientation %d", orientation)
          << testing::WithExifOrientation(testing::Jpeg(2600, 1900, true), orientation)
          << (orientation >= 5 ? QSize(1900, 2600) : QSize(2600, 1900));
    }
    QTest::newRow("JPEG 70 × 65000") << testing::Jpeg(70, 65000) << QSize(70, 65000);
    QTest::newRow("JPEG 65000 × 70") << testing::Jpeg(65000, 70) << QSize(65000, 70);
    for (int orientation = 2; orientation <= 8; ++orientation) {
      const bool quarter = orientation >= 5;
      QTest::addRow("JPEG 2600 × 1900, orientation %d", orientation)
          << testing::WithExifOrientation(testing::Jpeg(2600, 1900), orientation)
          << (quarter ? QSize(1900, 2600) : QSize(2600, 1900));
    }
    QTest::newRow("bitmap 24-bit 2600 × 1900") << testing::Bmp24(2600, 1900) << QSize(2600, 1900);
    QTest::newRow("bitmap 8-bit top-down 2600 × 1900")
        << testing::Bitmap8(2600, 1900, false, true) << QSize(2600, 1900);
    QTest::newRow("run-length bitmap 2600 × 1900")
        << testing::Bitmap8(2600, 1900, true, false) << QSize(2600, 1900);
    QTest::newRow("GIF 2600 × 1900") << testing::Gif(2600, 1900) << QSize(2600, 1900);
    QTest::newRow("GIF interlaced 2600 × 1900") << testing::Gif(2600, 1900, true) << QSize(2600, 1900);
    QTest::newRow("GIF 2600 × 1900 at 200, 150 on 3000 × 2200, transparent")
        << testing::Gif(2600, 1900, false, QSize(3000, 2200), QPoint(200, 150), 7) << QSize(3000, 2200);
    QTest::newRow("GIF 2600 × 1900 past the right of a 2500 × 1900 screen")
        << testing::Gif(2600, 1900, false, QSize(2500, 1900)) << QSize(2500, 1900);
    QTest::newRow("GIF interlaced 2600 × 1900, cut")
        << testing::Gif(2600, 1900, true, {}, {}, -1, 0.6) << QSize(2600, 1900);
    QTest::newRow("GIF 2600 × 1900, cut")
        << testing::Gif(2600, 1900, false, {}, {}, -1, 0.6) << QSize(2600, 1900);
    // Only the rows the icon reads drawn.
    QTest::newRow("metafile window 5000 × 3000") << testing::Metafile(QSize(5000, 3000)) << QSize(5000, 3000);
    QTest::newRow("metafile window 16384 × 300") << testing::Metafile(QSize(16384, 300)) << QSize(16384, 300);
    QTest::newRow("metafile window 300 × 16384") << testing::Metafile(QSize(300, 16384)) << QSize(300, 16384);
    // 12,000 × 9,000 units at 360 an inch: 3200 × 2400 pixels at 96.
    QTest::newRow("placeable metafile 3200 × 2400")
        << testing::Metafile(QSize(12000, 9000), 360) << QSize(3200, 2400);
    // Sides past 16,384 pixels: a window, and boxes of 32,767 units at 48 an inch.
    QTest::newRow("metafile window 32767 × 300") << testing::Metafile(QSize(32767, 300)) << QSize(32767, 300);
    QTest::newRow("placeable metafile 65534 × 300")
        << testing::Metafile(QSize(32767, 150), 48) << QSize(65534, 300);
    QTest::newRow("placeable metafile 400 × 65534")
        << testing::Metafile(QSize(200, 32767), 48) << QSize(400, 65534);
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

  // The window's preview tells the source box of each picture it is given:
  // a picture of several scans then gives the source box's rows in the
  // preview's own pass over the file, so that once the preview is shown the
  // source box reads nothing more of it (here the file is cut in between).
  void sourceBoxRowsComeWithThePreview() {
    const QByteArray file = testing::Jpeg(2600, 1900, true);
    const QString path = dir.filePath("prefetched.jpg");
    testing::WriteBytes(path, file);
    testing::WriteBytes(dir.filePath("intact.jpg"), file);
    mainwin::tarvel w;
    w.Show();
    const picture::Picture picked = picture::LoadPicture(path.toStdString());
    w.Image1.SetPicture(picked);
    QVERIFY(::truncate(path.toLocal8Bit().constData(), file.size() / 2) == 0);
    try {
      w.Picture1.SetPicture(picked);
    } catch (const core::Error& e) {
      QFAIL(e.Message().c_str());
    }
    const QImage intact = picture::LoadPicture(dir.filePath("intact.jpg").toStdString()).Image();
    const std::vector<int> rows = picture::Surface::LinesAt(
        convert::PositionsRead(2600, 1900, w.Picture3.ScaleWidth(), w.Picture3.ScaleHeight()), 1900);
    for (int row : {rows.front(), rows.back()})
      for (int x : {0, 1299, 2599}) {
        const QRgb p = intact.pixel(x, row);
        QCOMPARE(w.Picture1.Point(float(x), float(row)), qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
      }
  }

  // The preview box shows a small metafile drawn afresh at its own size, not
  // its 30 pixels smoothed up: a line one unit wide is a band of the line's
  // colour some pixels thick, every other pixel left to the background.
  void smallMetafileShowsSharpInThePreview() {
    testing::WriteBytes(dir.filePath("small.pic"), test::WmfWriter()
                                                       .WindowExt(30, 20)
                                                       .Pen(0, 1, 0xFF0000FF)
                                                       .Select(0)
                                                       .MoveTo(0, 10)
                                                       .LineTo(30, 10)
                                                       .Bytes());
    mainwin::tarvel w;
    w.File1.SetPattern("*.pic");
    w.Show();
    w.Dir1.SetPath(dir.path().toStdString());
    QVERIFY(testing::PickPicture(w, "small.pic"));
    const QImage shown = w.Image1.Shown().Image();
    QVERIFY(shown.width() > 60);
    int lineRows = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y);
        QVERIFY2(p == 0xFF0000FF || qAlpha(p) == 0, qPrintable(QString::number(p, 16)));
      }
      if (shown.pixel(shown.width() / 2, y) == 0xFF0000FF) ++lineRows;
    }
    QVERIFY(lineRows >= 2);
  }

  // A large picture that cannot be decoded is refused at the pick, while
  // its rows are decoded beside its preview: one message naming the file,
  // nothing picked, the preview empty, and a convert does nothing.
  void brokenLargePictureLeavesNothingPicked_data() {
    QTest::addColumn<QByteArray>("file");
    const QByteArray jpeg = testing::Jpeg(2600, 1900), progressive = testing::Jpeg(2600, 1900, true);
    QTest::newRow("JPEG cut") << jpeg.left(jpeg.size() * 3 / 5);
    QTest::newRow("progressive JPEG cut") << progressive.left(progressive.size() * 3 / 5);
    QTest::newRow("JPEG cut, turned a quarter")
        << testing::WithExifOrientation(jpeg, 6).left(jpeg.size() * 3 / 5);
  }
  void brokenLargePictureLeavesNothingPicked() {
    QFETCH(QByteArray, file);
    testing::WriteBytes(dir.filePath("good.pic"), testing::Jpeg(64, 48));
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
