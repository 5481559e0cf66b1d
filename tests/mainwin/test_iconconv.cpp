// "Icon Conv =>" in the main window (Command1_Click): the canvas it draws,
// the name box and the save button it enables, the focus it leaves, what
// it does with nothing picked, and the error of a box of no size.
#include <QtTest>

#include "common/window_driver.h"
#include "convert/resample.h"
#include "forms/app.h"
#include "forms/form.h"
#include "mainwin/tarvel.h"

using picture::Colour;
using picture::Picture;

namespace {

// Side of the drawing area in pixels. Picture3 is 33 pixels wide with its sunken border, which
// takes two on each side: 33 - 4 = 29.
constexpr int kCanvas = 29;

}  // namespace

// Each test builds its own window or form, so no picture, name or enabled state passes from one to
// the next. Qt Test runs a test once for each row of the function that shares its name with
// `_data` added.
class TestIconConv : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { forms::InitToolkit(); }

  void canvasTakesTheFormulasPixels_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Sizes whose every canvas pixel has one source pixel for certain (see
    // common/oracle.h); the conversion's own suite has the others.
    const QSize sizes[] = {{1, 1}, {14, 14}, {7, 13}, {640, 480}, {1, 1000}, {30, 28}};
    for (QSize s : sizes) QTest::addRow("%d x %d", s.width(), s.height()) << s.width() << s.height();
  }
  void canvasTakesTheFormulasPixels() {
    QFETCH(int, width);
    QFETCH(int, height);
    mainwin::tarvel w;
    w.Show();
    w.Picture1.SetPicture(Picture(testing::Pattern(width, height)));
    QCOMPARE(w.Picture1.ScaleWidth(), float(width));
    // SetPicture fills the box without a pick, so the name is set by hand. With an empty name the
    // conversion would do nothing, as nothingPickedChangesNothing shows.
    w.State().ImageName = "picked.bmp";

    testing::Convert(w);

    const std::vector<Colour> expected = testing::ExpectedCanvas(testing::Pattern(width, height));
    QCOMPARE(w.Picture3.ScaleWidth(), float(kCanvas));
    QCOMPARE(w.Picture3.ScaleHeight(), float(kCanvas));
    for (int v = 0; v < kCanvas; ++v)
      for (int u = 0; u < kCanvas; ++u) {
        // The expected colours lie row by row: u = 3, v = 2 is entry 2 * 29 + 3 = 61.
        QCOMPARE(w.Picture3.Point(float(u), float(v)), expected[std::size_t(v * kCanvas + u)]);
      }
    // Canvas size over source size, each axis on its own: a 640 × 480 source gives 29 / 640, about
    // 0.045, across and 29 / 480, about 0.060, down.
    QCOMPARE(w.State().ScaleX, float(kCanvas) / float(width));
    QCOMPARE(w.State().ScaleY, float(kCanvas) / float(height));
    QVERIFY(w.Text1.Enabled());
    QVERIFY(w.Command3.Enabled());
    QVERIFY(w.Text1.HasFocus());
  }

  void zeroSizeReportsErrorAndDrawsNothing_data() {
    QTest::addColumn<int>("sourceWidth");  // pixels, border included
    QTest::addColumn<int>("sourceHeight");
    QTest::addColumn<int>("canvasWidth");
    QTest::addColumn<int>("canvasHeight");
    // The single border takes one pixel on each side, so a box of 2 pixels has 2 - 2 = 0 left
    // inside.
    QTest::newRow("source of zero width") << 2 << 10 << 33 << 33;
    QTest::newRow("source of zero height") << 10 << 2 << 33 << 33;
    // The sunken border takes two pixels on each side, so here 4 - 4 = 0 is left, while 33 leaves
    // the usual 29.
    QTest::newRow("canvas of zero width") << 10 << 10 << 4 << 33;
    QTest::newRow("canvas of zero height") << 10 << 10 << 33 << 4;
  }
  void zeroSizeReportsErrorAndDrawsNothing() {
    QFETCH(int, sourceWidth);
    QFETCH(int, sourceHeight);
    QFETCH(int, canvasWidth);
    QFETCH(int, canvasHeight);
    using forms::Kind;
    // Sizes here are in twips, 15 to a pixel, hence the factors below. A form of its own is needed
    // because the main window's boxes have fixed, non-zero sizes.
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
    // Gives the canvas known contents first, so that a partial draw or a clearing before the error
    // would show in the comparison at the end.
    picture3.SetPicture(Picture(testing::Pattern(29, 29)));
    const QImage before = picture3.Image().Image();
    state::ProgramState s;
    s.ImageName = "picked.bmp";

    testing::ErrorRecorder errors;
    // Calls the conversion directly, without the main window's button; Raise turns its failure
    // into the report that the recorder, created beforehand, collects.
    forms::Raise([&] { convert::Resample(s, form.Picture("Picture1"), picture3); });

    // Must come before the access to element 0: a failed QCOMPARE leaves the function, so an empty
    // list is never indexed.
    QCOMPARE(errors.Errors().size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(errors.Errors()[0].Operation()), QStringLiteral("アイコンへの変換"));
    QCOMPARE(picture3.Image().Image(), before);
  }

  void nothingPickedChangesNothing() {
    mainwin::tarvel w;
    w.Show();
    w.Picture1.SetPicture(Picture(testing::Pattern(40, 40)));
    w.Picture3.SetPicture(Picture(testing::Pattern(29, 29)));
    const QImage before = w.Picture3.Image().Image();
    w.Drive1.SetFocus();
    // Both boxes hold pictures, so the empty name is the one thing left to stop the conversion.
    QVERIFY(w.State().ImageName.empty());

    testing::Convert(w);

    QVERIFY(!w.Text1.Enabled());
    QVERIFY(!w.Command3.Enabled());
    QCOMPARE(w.Picture3.Image().Image(), before);
    QCOMPARE(w.State().ScaleX, 0.0f);
  }

  // The second run starts from a canvas already drawn and scales already set, so a result that
  // depended on either would differ. At 100 × 37 the two scales differ as well: 0.29 and about
  // 0.78.
  void convertingTwiceDrawsTheSamePixels() {
    mainwin::tarvel w;
    w.Show();
    w.Picture1.SetPicture(Picture(testing::Pattern(100, 37)));
    w.State().ImageName = "picked.bmp";
    testing::Convert(w);
    const QImage once = w.Picture3.Image().Image();
    testing::Convert(w);
    QCOMPARE(w.Picture3.Image().Image(), once);
  }
};

QTEST_MAIN(TestIconConv)
#include "test_iconconv.moc"
