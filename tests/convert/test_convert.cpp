// The icon conversion over pixel surfaces: which source pixel each canvas
// pixel receives (against the formula's own answer, common/oracle.h, and
// against lines worked out by hand), that every canvas pixel is drawn, and
// the error of a side of 0.
#include <QtTest>
#include <vector>

#include "common/testing.h"
#include "convert/resample.h"
#include "picture/surface.h"

using picture::Colour;
using picture::Picture;
using picture::Surface;

namespace {

constexpr int kCanvas = 29;
constexpr Colour kUnset = 0xFA0000;  // a blue the pattern never makes

// The 29-pixel canvas converted from a pattern of width × height, on a
// canvas that starts as kUnset.
struct Converted {
  state::ProgramState s;
  Surface canvas{kCanvas, kCanvas, kUnset};

  Converted(int width, int height) {
    Surface source(width, height, 0);
    source.Draw(Picture(testing::Pattern(width, height)), false);
    convert::Resample(s, source, canvas);
  }
  Colour At(int u, int v) const { return canvas.Point(float(u), float(v)); }
};

}  // namespace

class TestConvert : public QObject {
  Q_OBJECT

 private slots:
  void canvasTakesTheLinesTheFormulaGives_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // 203 = 7 × 29 and 87 = 3 × 29 put every canvas line on an edge between
    // two source pixels, where single precision decides.
    const QSize sizes[] = {{1, 1},     {1, 29},    {29, 1},   {14, 14},     {29, 29}, {58, 58},  {7, 13},
                           {640, 480}, {480, 640}, {1, 1000}, {3000, 2000}, {30, 28}, {203, 87}, {87, 203}};
    for (QSize s : sizes) QTest::addRow("%d x %d", s.width(), s.height()) << s.width() << s.height();
  }
  void canvasTakesTheLinesTheFormulaGives() {
    QFETCH(int, width);
    QFETCH(int, height);
    const Converted c(width, height);
    const std::vector<testing::SourceLine> columns = testing::SourceLines(width);
    const std::vector<testing::SourceLine> rows = testing::SourceLines(height);
    for (int v = 0; v < kCanvas; ++v)
      for (int u = 0; u < kCanvas; ++u) {
        const Colour got = c.At(u, v);
        bool allowed = false;
        for (int x : {columns[std::size_t(u)].low, columns[std::size_t(u)].high})
          for (int y : {rows[std::size_t(v)].low, rows[std::size_t(v)].high})
            allowed = allowed || got == testing::PatternColour(x, y);
        QVERIFY2(allowed, qPrintable(QStringLiteral("canvas %1,%2 holds %3, not the colour of source %4..%5, "
                                                    "%6..%7")
                                         .arg(u)
                                         .arg(v)
                                         .arg(got, 6, 16, QChar('0'))
                                         .arg(columns[std::size_t(u)].low)
                                         .arg(columns[std::size_t(u)].high)
                                         .arg(rows[std::size_t(v)].low)
                                         .arg(rows[std::size_t(v)].high)));
      }
    QCOMPARE(c.s.ScaleX, float(kCanvas) / float(width));
    QCOMPARE(c.s.ScaleY, float(kCanvas) / float(height));
  }

  void formulaIsUncertainOnlyOnAnEdge() {
    // The oracle leaves a choice only where u × S / 29 is a whole number,
    // and there only when rounding can reach the edge: with the step exact
    // (58 = 2 × 29, 87 = 3 × 29) it is certain throughout.
    for (int side = 1; side <= 4000; ++side) {
      const std::vector<testing::SourceLine> lines = testing::SourceLines(side);
      for (int u = 0; u < kCanvas; ++u)
        if (lines[std::size_t(u)].low != lines[std::size_t(u)].high)
          QVERIFY2(u * side % kCanvas == 0, qPrintable(QStringLiteral("side %1, line %2").arg(side).arg(u)));
    }
    for (int side : {29, 58, 87})
      for (const testing::SourceLine& line : testing::SourceLines(side)) QCOMPARE(line.low, line.high);
    QCOMPARE(testing::SourceLines(203)[5].low, 34);
    QCOMPARE(testing::SourceLines(203)[5].high, 35);
  }

  void canvasTakesTheLinesWorkedByHand_data() {
    QTest::addColumn<int>("side");          // of the source, along the axis
    QTest::addColumn<bool>("vertical");     // the lines are rows, not columns
    QTest::addColumn<QList<int>>("lines");  // source line of canvas line 0, 1, 2, ...
    // The scale is 29 / 58 = 0.5 and the step 2, both exact, so are the
    // positions 0, 2, 4, ...: the even columns.
    QList<int> even;
    for (int u = 0; u < kCanvas; ++u) even << 2 * u;
    QTest::newRow("58 wide: the even columns") << 58 << false << even;
    // The scale and the step are 1: each column once.
    QList<int> each;
    for (int u = 0; u < kCanvas; ++u) each << u;
    QTest::newRow("29 wide: each column") << 29 << false << each;
    // Position u × 30 / 29 = u + u / 29, and u / 29 < 1 up to u = 28: column
    // u, the last column (29) left out.
    QList<int> first29;
    for (int u = 0; u < kCanvas; ++u) first29 << u;
    QTest::newRow("30 wide: all but the last column") << 30 << false << first29;
    // Positions u × 14 / 29 = 0, 0.48, 0.97, 1.45, 1.93, 2.41, 2.90, 3.38,
    // ... 13.03, 13.52 (each 14/29 on, their fractions multiples of 1/29,
    // never within 1/29 of an edge): column 0 three times, then each twice.
    QTest::newRow("14 wide: enlarged")
        << 14 << false << QList<int>{0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6, 6,
                                     7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    // Down: v × 7 / 29 is below 1 up to v = 4 (28 / 29), below 2 up to 8
    // (56 / 29).
    QTest::newRow("7 high: rows") << 7 << true << QList<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 2};
    // The scale 29 / 203 = 1/7 rounds up to 0.142857149 (0x3E124925), so
    // the step 1 / 0.142857149 = 6.99999965 rounds to 7 - 2^-21, the float
    // below 7. Position 1 is 7 - 2^-21: column 6. Position 2 = 14 - 2^-20,
    // exact. Position 3: 14 - 2^-20 + 7 - 2^-21 = 21 - 3 × 2^-21, where
    // floats are 2^-19 = 4 × 2^-21 apart: it rounds to 21 - 2^-19 (one
    // 2^-21 away, against three to 21): column 20. Position 4: 21 - 2^-19 +
    // 7 - 2^-21 = 28 - 5 × 2^-21 rounds to 28 - 2^-19 (floats 4 × 2^-21
    // apart again): column 27. Each canvas line takes the column before
    // u × 7, where exact arithmetic would give u × 7.
    QTest::newRow("203 wide: just below each edge") << 203 << false << QList<int>{0, 6, 13, 20, 27};
  }
  void canvasTakesTheLinesWorkedByHand() {
    QFETCH(int, side);
    QFETCH(bool, vertical);
    QFETCH(QList<int>, lines);
    const Converted c(vertical ? kCanvas : side, vertical ? side : kCanvas);
    for (int u = 0; u < int(lines.size()); ++u) {
      const int line = lines[u];
      if (vertical)
        QCOMPARE(c.At(0, u), testing::PatternColour(0, line));
      else
        QCOMPARE(c.At(u, 0), testing::PatternColour(line, 0));
    }
  }

  void everyCanvasPixelIsDrawn() {
    // Which columns are drawn depends only on the source's width, which rows
    // only on its height; so every width from 1 to 1000 is tried against a
    // few heights, and every height against a few widths.
    const int others[] = {1, 7, 29, 1000};
    auto check = [&](int width, int height) {
      Surface source(width, height, 0);
      Surface canvas(kCanvas, kCanvas, kUnset);
      state::ProgramState s;
      convert::Resample(s, source, canvas);
      for (int v = 0; v < kCanvas; ++v)
        for (int u = 0; u < kCanvas; ++u)
          if (canvas.Point(float(u), float(v)) == kUnset)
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

  void sideOfZeroRaisesTheErrorAndDrawsNothing_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("canvas");
    QTest::newRow("source of zero width") << QSize(0, 10) << QSize(29, 29);
    QTest::newRow("source of zero height") << QSize(10, 0) << QSize(29, 29);
    QTest::newRow("canvas of zero width") << QSize(10, 10) << QSize(0, 29);
    QTest::newRow("canvas of zero height") << QSize(10, 10) << QSize(29, 0);
  }
  void sideOfZeroRaisesTheErrorAndDrawsNothing() {
    QFETCH(QSize, source);
    QFETCH(QSize, canvas);
    Surface from(source.width(), source.height(), 0x123456);
    Surface to(canvas.width(), canvas.height(), kUnset);
    const QImage before = to.Image().Image();
    state::ProgramState s;
    try {
      convert::Resample(s, from, to);
      QFAIL("the conversion went through");
    } catch (const core::Error& e) {
      QCOMPARE(QString::fromStdString(e.Operation()), QStringLiteral("アイコンへの変換"));
    }
    QCOMPARE(to.Image().Image(), before);
  }
};

// Makes the QApplication that widgets need. The include after it holds the meta-object code, which
// a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_MAIN(TestConvert)
#include "test_convert.moc"
