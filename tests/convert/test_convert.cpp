// The icon conversion: which source pixel each canvas pixel receives, that
// every canvas pixel is drawn, and what happens with nothing to convert.
#include <QPushButton>
#include <QtTest>
#include <cmath>

#include "common/testing.h"
#include "common/window_driver.h"
#include "convert/resample.h"
#include "forms/app.h"
#include "forms/form.h"
#include "mainwin/tarvel.h"

using picture::Colour;
using picture::Picture;
using picture::Surface;

namespace {

// Must equal the default `size` of ExpectedCanvas, whose result is indexed with it below.
constexpr int kCanvas = 29;

}  // namespace

// Tries the conversion at two levels: through the main window's button, where the controls' state
// counts too, and by calling Resample on bare surfaces, which allows a sweep over many sizes
// without a window.
class TestConvert : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once before the other slots, so the toolkit is set up before the first
  // window is made.
  void initTestCase() { forms::InitToolkit(); }

  void canvasTakesTheSelectedSourcePixels_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Sources smaller than, equal to and larger than the canvas, with the two axes often at
    // different ratios: 30 x 28 shrinks across and stretches down, and 1 x 1000 repeats its one
    // column 29 times while skipping most rows.
    const QSize sizes[] = {{1, 1},  {1, 29},    {29, 1},    {14, 14},  {29, 29},     {58, 58},
                           {7, 13}, {640, 480}, {480, 640}, {1, 1000}, {3000, 2000}, {30, 28}};
    for (QSize s : sizes) QTest::addRow("%d x %d", s.width(), s.height()) << s.width() << s.height();
  }
  void canvasTakesTheSelectedSourcePixels() {
    QFETCH(int, width);
    QFETCH(int, height);
    mainwin::tarvel w;
    w.Show();
    w.Picture1.SetPicture(Picture(testing::Pattern(width, height)));
    // The ratios rest on the box measuring as its picture does, so that is settled before the
    // pixels are compared.
    QCOMPARE(w.Picture1.ScaleWidth(), float(width));
    // The picture was set directly, without a row being picked, so the name has to be given here;
    // with an empty one the button converts nothing (see nothingPickedChangesNothing).
    w.State().ImageName = "picked.bmp";

    testing::Convert(w);

    const std::vector<Colour> expected = testing::ExpectedCanvas(testing::Pattern(width, height));
    QCOMPARE(w.Picture3.ScaleWidth(), float(kCanvas));
    QCOMPARE(w.Picture3.ScaleHeight(), float(kCanvas));
    for (int v = 0; v < kCanvas; ++v)
      for (int u = 0; u < kCanvas; ++u) {
        // Row by row: canvas pixel (3, 2) is entry 2 * 29 + 3 = 61.
        const Colour want = expected[std::size_t(v * kCanvas + u)];
        // A -2 means that the expectation itself has a gap, which is told apart from a wrongly
        // drawn pixel.
        QVERIFY2(want != -2, qPrintable(QStringLiteral("the loops leave %1,%2 undrawn").arg(u).arg(v)));
        QCOMPARE(w.Picture3.Point(float(u), float(v)), want);
      }
    // Canvas over source: a width of 58 gives 0.5, a width of 1 gives 29.
    QCOMPARE(w.State().ScaleX, float(kCanvas) / float(width));
    QCOMPARE(w.State().ScaleY, float(kCanvas) / float(height));
    QVERIFY(w.Text1.Enabled());
    QVERIFY(w.Command3.Enabled());
    QVERIFY(w.Text1.HasFocus());
  }

  void sameSizeAndDoubleSizeCopyAsDescribed() {
    // Equal sizes copy every pixel once; twice the size takes the even
    // columns and rows.
    for (int factor : {1, 2}) {
      // With factor 2 the source is 58 x 58, the ratio is 0.5, and canvas pixel (5, 7) must hold
      // source pixel (10, 14).
      Surface source(kCanvas * factor, kCanvas * factor, 0);
      source.Draw(Picture(testing::Pattern(kCanvas * factor, kCanvas * factor)), false);
      Surface canvas(kCanvas, kCanvas, 0);
      state::ProgramState s;
      convert::Resample(s, source, canvas);
      for (int v = 0; v < kCanvas; ++v)
        for (int u = 0; u < kCanvas; ++u)
          QCOMPARE(canvas.Point(float(u), float(v)), testing::PatternColour(u * factor, v * factor));
    }
  }

  void everyCanvasPixelIsDrawn() {
    // Which columns are drawn depends only on the source's width, which rows
    // only on its height; so every width from 1 to 1000 is tried against a
    // few heights, and every height against a few widths.
    const Colour unset = 0xFA0000;  // a blue the pattern never makes
    const int others[] = {1, 7, 29, 1000};
    // Gives back a text, empty when the canvas is full, instead of checking in place: a Qt Test
    // macro that fails returns from the function around it, which here would be just the lambda.
    auto check = [&](int width, int height) {
      // One flat colour, 0, is enough, as it differs from `unset`: what counts is whether a pixel
      // was written, not where it came from.
      Surface source(width, height, 0);
      Surface canvas(kCanvas, kCanvas, unset);
      state::ProgramState s;
      convert::Resample(s, source, canvas);
      for (int v = 0; v < kCanvas; ++v)
        for (int u = 0; u < kCanvas; ++u)
          if (canvas.Point(float(u), float(v)) == unset)
            return QStringLiteral("%1 x %2 leaves %3,%4 undrawn").arg(width).arg(height).arg(u).arg(v);
      return QString();
    };
    for (int n = 1; n <= 1000; ++n)
      for (int other : others) {
        const QString a = check(n, other), b = check(other, n);
        QVERIFY2(a.isEmpty(), qPrintable(a));
        QVERIFY2(b.isEmpty(), qPrintable(b));
      }
  }

  void zeroSizeReportsErrorAndDrawsNothing_data() {
    QTest::addColumn<int>("sourceWidth");  // pixels, border included
    QTest::addColumn<int>("sourceHeight");
    QTest::addColumn<int>("canvasWidth");
    QTest::addColumn<int>("canvasHeight");
    // A size of 2 leaves nothing inside the source's single border, one pixel a side; 4 leaves
    // nothing inside the canvas's sunken border, two a side. 33 is the usual 29 plus that border.
    QTest::newRow("source of zero width") << 2 << 10 << 33 << 33;
    QTest::newRow("source of zero height") << 10 << 2 << 33 << 33;
    QTest::newRow("canvas of zero width") << 10 << 10 << 4 << 33;
    QTest::newRow("canvas of zero height") << 10 << 10 << 33 << 4;
  }
  void zeroSizeReportsErrorAndDrawsNothing() {
    QFETCH(int, sourceWidth);
    QFETCH(int, sourceHeight);
    QFETCH(int, canvasWidth);
    QFETCH(int, canvasHeight);
    using forms::Kind;
    // A form of just the two boxes, so that either can be squeezed to nothing. Sizes are given in
    // form units, 15 to the pixel.
    const forms::FormDesc desc{.name = "zero",
                               .caption = "zero",
                               .clientWidth = 3000,
                               .clientHeight = 3000,
                               .clientLeft = 0,
                               .clientTop = 0,
                               .backColor = 0xC0C0C0,
                               .controls =
                                   {
                                       {.kind = Kind::PictureBox,
                                        .name = "Picture1",
                                        .top = 800,
                                        .width = sourceWidth * 15,
                                        .height = sourceHeight * 15,
                                        .border = forms::Border::Single},
                                       {.kind = Kind::PictureBox,
                                        .name = "Picture3",
                                        .top = 1500,
                                        .width = canvasWidth * 15,
                                        .height = canvasHeight * 15,
                                        .border = forms::Border::Sunken},
                                   },
                               .menu = {}};
    forms::Form form(desc);
    form.Show();
    auto& picture3 = form.Picture("Picture3");
    // Something must be on the canvas beforehand, or a wrongly cleared one would look the same as
    // an untouched one.
    picture3.SetPicture(Picture(testing::Pattern(29, 29)));
    const QImage before = picture3.Image().Image();
    state::ProgramState s;
    s.ImageName = "picked.bmp";

    // Has to exist before the event is raised, so that the error is recorded and no message box
    // opens to wait for an answer.
    testing::ErrorRecorder errors;
    // Run as an event handler would be: the dispatch catches the error and reports it, and the
    // test function carries on.
    forms::Raise([&] { convert::Resample(s, form.Picture("Picture1"), picture3); });

    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(errors.Errors()[0].Operation()), QStringLiteral("アイコンへの変換"));
    QCOMPARE(picture3.Image().Image(), before);
  }

  void nothingPickedChangesNothing() {
    mainwin::tarvel w;
    w.Show();
    // Both boxes are filled, which leaves the empty image name as the one reason not to convert.
    w.Picture1.SetPicture(Picture(testing::Pattern(40, 40)));
    w.Picture3.SetPicture(Picture(testing::Pattern(29, 29)));
    const QImage before = w.Picture3.Image().Image();
    w.Drive1.SetFocus();
    QVERIFY(w.State().ImageName.empty());

    testing::Convert(w);

    QVERIFY(!w.Text1.Enabled());
    QVERIFY(!w.Command3.Enabled());
    QCOMPARE(w.Picture3.Image().Image(), before);
    // Still at its starting zero, so the ratio was not even worked out.
    QCOMPARE(w.State().ScaleX, 0.0f);
  }

  void convertingTwiceDrawsTheSamePixels() {
    mainwin::tarvel w;
    w.Show();
    w.Picture1.SetPicture(Picture(testing::Pattern(100, 37)));
    w.State().ImageName = "picked.bmp";
    testing::Convert(w);
    // The second run starts from a drawn canvas and ratios already set; neither may leak into the
    // result.
    const QImage once = w.Picture3.Image().Image();
    testing::Convert(w);
    QCOMPARE(w.Picture3.Image().Image(), once);
  }
};

// Makes the QApplication that widgets need. The include after it holds the meta-object code, which
// a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_MAIN(TestConvert)
#include "test_convert.moc"
