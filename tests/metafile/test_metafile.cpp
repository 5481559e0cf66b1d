/*
 * Tests the metafile renderer from the outside: each case builds the bytes of a small WMF file
 * record by record with WmfWriter, draws it through Render, RenderRows or RenderPreview, and
 * checks chosen pixels, the box of inked pixels, the picture's size or the text of the
 * DecodeError. Most tests are a Qt Test pair, a `_data` function that fills a table of files and
 * expectations and a function that runs once for each row. Objects in a file are named by slot
 * number in order of creation, so the order of the builder calls decides what a later Select
 * picks. Drawing without antialiasing lets most checks compare exact colours, and text checks
 * depend on the fonts initTestCase asks for.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <set>
#include <vector>

#include "common/testing.h"
#include "core/error.h"
#include "hostile_metafiles.h"
#include "picture/load.h"
#include "picture/metafile/metafile.h"
#include "wmf_writer.h"

using picture::DecodeError;
using picture::metafile::Bytes;
using picture::metafile::NaturalSize;
using picture::metafile::Recognise;
using picture::metafile::Render;
using picture::metafile::RenderPreview;
using picture::metafile::RenderRows;
using test::WmfWriter;

namespace {

// CheckProbes takes a wanted colour with no alpha to mean "transparent" and looks at nothing but
// the alpha; playsRecordStream and the hatching test compare the whole value with it.
constexpr QRgb kNone = 0;  // a transparent pixel
// In Qt's order, alpha, red, green, blue, with full alpha. A raw metafile colour has red in its
// lowest byte instead, which is why 0x02FF0000 in the "PALETTERGB" row further down is expected to
// draw blue.
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000, kYellow = 0xFFFFFF00;

// Passed as a pen's style. The dashed and dotted styles, 1 and 2, are written as plain numbers
// where they are used.
constexpr int kNullPen = 5;
// Brush styles, though kSolid also serves as the solid pen's style, since both are 0. kHatched
// takes the kind of hatching as a third argument to Brush.
constexpr int kSolid = 0, kNullBrush = 1, kHatched = 2;

// One pixel and the colour it must have. Kept free of constructors so that test rows can spell
// whole lists of them in braces.
struct Probe {
  // Column and row of the image under test. For an image from RenderRows the row is the place in
  // the list of rows asked for, not the row of the picture.
  QPoint at;
  QRgb colour;
};

using Probes = QList<Probe>;

// A 100 × 100 picture at one pixel a unit, with a null pen so fills show alone.
WmfWriter Canvas() {
  WmfWriter w;
  // The null pen takes slot 0 of the object table, so the first object a test creates on this
  // canvas is slot 1, the next slot 2. Adding another object here would shift the numbers in the
  // Select calls of the tests built on it.
  w.WindowExt(100, 100).Pen(kNullPen, 0, 0).Select(0);
  return w;
}

// Stops at the first probe that fails. QVERIFY2 returns from this helper alone, so the calling
// test is marked as failed but goes on with its next statement.
void CheckProbes(const QImage& image, const Probes& probes) {
  for (const Probe& p : probes) {
    const QRgb got = image.pixel(p.at);
    const QRgb want = p.colour;
    // A transparent pixel is judged by its alpha alone; an opaque one must match in all four
    // channels, so a blended edge colour counts as wrong. The messages print the colours in
    // hexadecimal.
    if (qAlpha(want) == 0) {
      QVERIFY2(qAlpha(got) == 0, qPrintable(QStringLiteral("(%1,%2) should be transparent, is %3")
                                                .arg(p.at.x())
                                                .arg(p.at.y())
                                                .arg(got, 8, 16)));
    } else {
      QVERIFY2(got == want, qPrintable(QStringLiteral("(%1,%2) is %3, should be %4")
                                           .arg(p.at.x())
                                           .arg(p.at.y())
                                           .arg(got, 8, 16)
                                           .arg(want, 8, 16)));
    }
  }
}

// The smallest rectangle holding every pixel that is not transparent.
QRect InkBox(const QImage& image) {
  // Starts as a null rectangle, and uniting a null rectangle with another gives the other, so the
  // first inked pixel sets the box and each later one widens it.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  // Still null if the image is empty or wholly transparent. Tests use isNull() on it to tell "drew
  // nothing" from "drew in the wrong place".
  return box;
}

// Records of a drawing of 200 × 100 units of `u`, from `origin`: shapes, a line,
// a bitmap and text, all sized in those units.
QByteArray Drawing(QPoint origin, int u) {
  // Scales and shifts a coordinate of the 200 × 100 drawing. With u = 15 and origin 0, x(190) is
  // 2850 of 3000 units, which at 1440 units an inch lands on pixel 190 of 200, the same place as u
  // = 1 gives at a unit a pixel.
  const auto x = [&](int v) { return origin.x() + v * u; };
  const auto y = [&](int v) { return origin.y() + v * u; };
  const QByteArray dib = WmfWriter::Dib({{kRed, kGreen}, {kBlue, kWhite}});
  // The pen, brush and font are created and selected as slots 0, 1 and 2, so these records must be
  // appended where no object has been created yet. They carry no header or end record; callers add
  // them to a writer with Junk, after whatever placeable box or window they want to try.
  return WmfWriter()
      .Pen(kSolid, 0, kBlue)
      .Brush(kSolid, kRed)
      .Select(0)
      .Select(1)
      .Rectangle(x(10), y(10), x(60), y(40))
      .Ellipse(x(70), y(10), x(120), y(60))
      .MoveTo(x(5), y(90))
      .LineTo(x(190), y(70))
      .StretchDib(dib, 2, 2, x(130), y(10), 40 * u, 40 * u)
      .Font(-15 * u, "Liberation Sans")
      .Select(2)
      .BkMode(1)
      .TextOut(x(10), y(50), "Hg")
      .Records();
}

// The font the renderer picks for a metafile font of `pixels` in Liberation Sans.
QFont PlainFont(int pixels) {
  // Serves to work out how large a picture holding only text must be, so its metrics have to agree
  // with the renderer's font. The size is set in pixels and not in points because a point size
  // would depend on the screen's resolution.
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans")});
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(pixels);
  return font;
}

// Turns a refusal into a logged warning and a null image, so that a test can go on to its own
// checks. It doesn't fail the test itself: two null images compare equal, so a test that compares
// two results first checks that one of them has ink or the expected size.
QImage RenderOrFail(const QByteArray& data) {
  try {
    return Render(data);
  } catch (const DecodeError& e) {
    qWarning("unexpected DecodeError: %s", e.what());
    return {};
  }
}

// Files of every kind of record the renderer draws, each tall enough to be
// cut into many bands, with drawings that cross the bands' edges.
QList<std::pair<const char*, QByteArray>> Variety() {
  // Three rows of three colours, so that scaling it to sizes such as 50 × 61 puts the edges
  // between source rows at uneven places in the picture.
  const QByteArray dib =
      WmfWriter::Dib({{kRed, kGreen, kBlue}, {kBlue, kWhite, kRed}, {kGreen, kRed, kWhite}});
  // A run-length bitmap that skips some of its pixels; definesEveryBitmapPixel_data traces the
  // same bytes.
  const QByteArray runs = WmfWriter::RawDib(
      4, 2, 8, 1, {}, {kBlack, kRed}, QByteArray("\x02\x01\x00\x00\x00\x02\x02\x00\x01\x01\x00\x01", 12));
  // The parameters of the pattern brush record 0x0142: two 16-bit words, then the bitmap itself,
  // header and all. WmfWriter has no call for it, so the record is passed to Raw.
  QByteArray pattern;
  WmfWriter::AppendU16(pattern, 5);
  WmfWriter::AppendU16(pattern, 0);
  pattern.append(WmfWriter::Dib({{kRed, kGreen, kGreen}, {kGreen, kRed, kBlue}}));
  // The outline crosses itself, so what is filled depends on the fill mode set in the file.
  const std::vector<QPoint> star = {{50, 5}, {80, 95}, {5, 35}, {95, 35}, {20, 95}};
  // Slots are counted afresh in each file. In "shapes" the blue pen, red brush and hatched brush
  // are 0, 1 and 2, so the pens made later are selected as 3 and 4. A new file must be taller than
  // a dozen or so rows for RowSets, and its ink must span more than three quarters of its height,
  // which rendersRowsAsWhole checks so that most rows have something to compare.
  return {
      {"shapes", WmfWriter()
                     .WindowExt(100, 150)
                     .Pen(kSolid, 3, kBlue)
                     .Brush(kSolid, kRed)
                     .Brush(kHatched, kGreen, 5)
                     .Select(0)
                     .Select(1)
                     .Rectangle(3, 3, 40, 41)
                     .Ellipse(30, 20, 97, 77)
                     .Record(0x061C, {30, 30, 140, 90, 60, 10})
                     .ArcLike(0x081A, 5, 60, 70, 130, {70, 95}, {40, 60})
                     .ArcLike(0x0830, 40, 90, 99, 149, {99, 120}, {60, 90})
                     .ArcLike(0x0817, 0, 0, 100, 150, {100, 0}, {0, 150})
                     .Select(2)
                     .BkMode(2)
                     .BkColor(kYellow)
                     .PolyFillMode(2)
                     .Polygon(star)
                     .Pen(1, 0, kBlack)
                     .Select(3)
                     .MoveTo(0, 149)
                     .LineTo(99, 0)
                     .Pen(kSolid, 0, kGreen)
                     .Select(4)
                     .Polyline({{0, 0}, {99, 149}, {0, 100}, {99, 7}})
                     .Bytes()},
      {"text", WmfWriter()
                   .WindowExt(120, 140)
                   .Font(-23, "Liberation Sans")
                   .Font(-31, "Liberation Serif", 0, 700, 450)
                   .Font(-20, QByteArray("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"), 128)
                   .Select(0)
                   .TextColor(kBlue)
                   .BkMode(1)
                   .TextOut(2, 5, "Hg Wy")
                   .BkMode(2)
                   .BkColor(kYellow)
                   .ExtTextOut(4, 30, 6, {0, 35, 60, 47}, "Clipped", {9, 9, 9, 9, 9, 9, 9})
                   .Select(1)
                   .TextAlign(24)
                   .TextOut(20, 120, "Turned")
                   .Select(2)
                   .TextAlign(0)
                   .ExtTextOut(60, 60, 0, {}, QByteArray("\x93\xFA\x96\x7B"), {25, 0, 25, 0})
                   .Bytes()},
      {"bitmaps", WmfWriter()
                      .WindowExt(90, 130)
                      .Pen(kNullPen, 0, 0)
                      .Select(0)
                      .Raw(0x0142, pattern)
                      .Select(1)
                      .Rectangle(0, 90, 90, 130)
                      .StretchDib(dib, 3, 3, 5, 5, 50, 61)
                      .StretchDib(runs, 4, 2, 40, 20, 45, 33)
                      .DibStretchBlt(WmfWriter::Dib({{kRed, kBlue}, {kWhite, kGreen}}, true), 0, 0, 2, 2, 80,
                                     60, -70, 47)
                      .DibBitBlt(dib, 3, 3, 60, 100)
                      .Bytes()},
      {"clipping", WmfWriter()
                       .WindowExt(100, 120)
                       .Pen(kSolid, 0, kBlack)
                       .Brush(kSolid, kRed)
                       .Select(0)
                       .Select(1)
                       .SaveDc()
                       .IntersectClip(10, 7, 90, 101)
                       .Record(0x0415, {53, 61, 17, 29})
                       .Ellipse(0, 0, 100, 120)
                       .Record(0x0220, {9, 4})
                       .Font(-27, "Liberation Sans")
                       .Select(2)
                       .TextOut(0, 40, "Clip")
                       .RestoreDc(-1)
                       .Rectangle(0, 110, 100, 120)
                       .Bytes()},
      {"raster operations",
       WmfWriter()
           .WindowExt(60, 75)
           .Pen(kNullPen, 0, 0)
           .Brush(kSolid, kYellow)
           .Select(0)
           .Select(1)
           .Rectangle(0, 20, 60, 70)
           .StretchDib(WmfWriter::Dib({{kWhite, kBlack}, {kBlack, kWhite}}), 2, 2, 3, 3, 50, 50, 0x008800C6)
           .StretchDib(dib, 3, 3, 3, 3, 50, 50, 0x00EE0086)
           .Record(0x061D, {0x0055, 0x0009, 40, 30, 15, 10})
           .Raw(0x0142, pattern)
           .Select(2)
           .Record(0x061D, {0x005A, 0x0049, 21, 50, 60, 5})
           .Bytes()},
      {"mapping modes", WmfWriter()
                            .Placeable(0, 0, 1440, 2160, 1440)
                            .MapMode(2)
                            .ViewportOrg(0, 2160)
                            .Pen(kSolid, 0, kBlue)
                            .Brush(kSolid, kGreen)
                            .Select(0)
                            .Select(1)
                            .Ellipse(20, 20, 230, 360)
                            .MapMode(7)
                            .WindowExt(100, 300)
                            .ViewportExt(1440, 2160)
                            .ViewportOrg(0, 0)
                            .Rectangle(10, 10, 60, 290)
                            .Bytes()},
      {"placeable header", WmfWriter().Placeable(0, 0, 3000, 1500, 1440).Junk(Drawing({0, 0}, 15)).Bytes()},
      {"window extent",
       WmfWriter().WindowOrg(-10, -5).WindowExt(210, 100).Junk(Drawing({-10, -5}, 1)).Bytes()},
      {"drawn bounds", WmfWriter().Junk(Drawing({7, 9}, 1)).Bytes()},
  };
}

// Rows of a picture `height` high: the first, the last, a scattering, all.
QList<std::pair<const char*, std::vector<int>>> RowSets(int height) {
  // A set, so the rows come out ascending and a row named twice for some height counts once. For a
  // height of 75 it holds 1, 6, 7, 13, 25, 37, 38, 67 and 73. A height under 8 would put a
  // negative row in it.
  const std::set<int> scattered = {1,          6,         7, 13, height / 3, height / 2, height / 2 + 1,
                                   height - 8, height - 2};
  std::vector<int> all(std::size_t(height), 0);
  for (int y = 0; y < height; ++y) all[std::size_t(y)] = y;
  // The last list checks that an answer keeps the order of the request: -1 and `height` lie
  // outside the picture and must each yield a blank row in their place, and 0 and 5, asked for
  // twice, must come back twice.
  return {{"first", {0}},
          {"last", {height - 1}},
          {"scattered", std::vector<int>(scattered.begin(), scattered.end())},
          {"all", all},
          {"out of order, repeated and outside", {height - 1, 0, -1, height, 5, 5, 0}}};
}

// The mean and the largest difference of two images of one size, channel by
// channel, in 1/255.
std::pair<double, int> Difference(const QImage& a, const QImage& b) {
  // Both images are read with the first one's width and height, so the caller must have made them
  // the same size.
  double sum = 0;
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      // pixel() gives colours with the alpha divided out. Two almost transparent pixels can
      // therefore differ greatly in red, green or blue though they look alike, which raises the
      // largest difference much more than the mean.
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int d :
           {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
        sum += std::abs(d);
        most = std::max(most, std::abs(d));
      }
    }
  }
  // Four channels a pixel. The 4.0 makes the whole product floating point, so a large image can't
  // overflow an int. An empty image would give 0 / 0, which is not a number and fails a "less
  // than" check.
  return {sum / (4.0 * a.width() * a.height()), most};
}

// The process's own figure `field` of /proc/self/status, in KiB.
long StatusKiB(const char* field) {
  // Reads a line such as "VmData:   1234 kB": the name and colon are cut off, the blanks trimmed,
  // and the first word is the number, here 1234. The colon is part of the match so that a longer
  // name beginning with `field` isn't taken for it. Gives -1 if the file can't be opened or has no
  // such line, so callers must check for a positive result. Works on Linux only.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(QByteArray(field) + ':'))
      return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ')[0].toLong();
  return -1;
}

}  // namespace

// Lets QFETCH and addColumn carry Probes through a QVariant; Qt registers a QList by itself once
// its element type is known. The macro has to stand at global scope, outside the unnamed namespace
// above, and before the first use.
Q_DECLARE_METATYPE(Probe)

class TestMetafile : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before the first test. Text tests use these three families and compare exact
  // pixels or measured sizes, so a face substituted by the system would make them fail for reasons
  // that have nothing to do with the renderer.
  void initTestCase() { TARVEL_REQUIRE_FONTS("Liberation Sans", "Liberation Serif", "IPAMincho"); }
  // A standard header begins with three little-endian words: a type of 1 or 2, the header's length
  // of 9 words, and the version. "disk, 1.0" reads as 2, 9, 0x0100. Each refused row breaks one of
  // these or cuts the data a byte short. The lengths are given because the strings contain zero
  // bytes, at which a plain C string would end.
  void recognises_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("expected");
    QTest::newRow("placeable key") << QByteArray("\xD7\xCD\xC6\x9A", 4) << true;
    QTest::newRow("memory, 3.0") << QByteArray("\x01\x00\x09\x00\x00\x03", 6) << true;
    QTest::newRow("disk, 1.0") << QByteArray("\x02\x00\x09\x00\x00\x01", 6) << true;
    QTest::newRow("type 3") << QByteArray("\x03\x00\x09\x00\x00\x03", 6) << false;
    QTest::newRow("header of 8 words") << QByteArray("\x01\x00\x08\x00\x00\x03", 6) << false;
    QTest::newRow("version 2.0") << QByteArray("\x01\x00\x09\x00\x00\x02", 6) << false;
    QTest::newRow("too short") << QByteArray("\x01\x00\x09\x00\x00", 5) << false;
    QTest::newRow("bitmap") << QByteArray("BM6\x00\x00\x00", 6) << false;
    QTest::newRow("empty") << QByteArray() << false;
  }
  void recognises() {
    QFETCH(QByteArray, head);
    QFETCH(bool, expected);
    QCOMPARE(Recognise(head), expected);
  }

  // Sizes are in pixels at 96 an inch: 1440 units at 1440 an inch make 96, and 720 make 48. The
  // rounded row shows rounding to the nearest: 1000 units are 66.67 pixels and 1010 are 67.33, and
  // both give 67. Five units are a third of a pixel and are raised to 1. Without a placeable
  // header the first window extent counts, a pixel a unit and without its sign.
  void naturalSize_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("placeable, inch of 1440")
        << WmfWriter().Placeable(0, 0, 1440, 720, 1440).Bytes() << QSize(96, 48);
    QTest::newRow("placeable, reversed box")
        << WmfWriter().Placeable(1440, 720, 0, 0, 1440).Bytes() << QSize(96, 48);
    QTest::newRow("placeable, rounded")
        << WmfWriter().Placeable(-500, 0, 500, 1010, 1440).Bytes() << QSize(67, 67);
    QTest::newRow("placeable, under a pixel")
        << WmfWriter().Placeable(0, 0, 5, 5, 1440).Bytes() << QSize(1, 1);
    QTest::newRow("placeable ignores window")
        << WmfWriter().Placeable(0, 0, 96, 96, 96).WindowExt(10, 10).Bytes() << QSize(96, 96);
    QTest::newRow("standard") << WmfWriter().WindowOrg(5, 5).WindowExt(50, 30).Bytes() << QSize(50, 30);
    QTest::newRow("standard, negative") << WmfWriter().WindowExt(-50, -30).Bytes() << QSize(50, 30);
    QTest::newRow("standard, first extent")
        << WmfWriter().WindowExt(50, 30).WindowExt(80, 80).Bytes() << QSize(50, 30);
  }
  void naturalSize() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    const QImage image = RenderOrFail(file);
    QCOMPARE(image.size(), size);
    // RenderRows and RenderPreview are held to the same format further down, so that their images
    // can be compared with this one directly.
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // These files set sizes and draw nothing, so the picture has to start out fully transparent
    // and not white.
    QVERIFY(InkBox(image).isNull());
  }

  // Each row names the exact message expected, so a file refused for a reason other than the one
  // it was built for fails the test. The five messages tell apart data that isn't a metafile, a
  // broken header, a broken record, an unusable size and a picture that is too large.
  void refusesMalformed_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");
    const QString notMetafile = QStringLiteral("メタファイルではありません。");
    const QString header = QStringLiteral("メタファイルのヘッダーが壊れています。");
    const QString record = QStringLiteral("メタファイルの記録が壊れています。");
    const QString badSize = QStringLiteral("メタファイルの大きさが正しくありません。");
    const QString tooLarge = QStringLiteral("メタファイルの絵が大きすぎます。");
    // Bytes(false) leaves off the end record, so the file ends with the rectangle. Adding 3 bytes
    // then makes the start of a record that isn't whole, and taking 2 away cuts the rectangle
    // itself.
    const QByteArray good = Canvas().Rectangle(0, 0, 10, 10).Bytes(false);

    QTest::newRow("empty") << QByteArray() << notMetafile;
    QTest::newRow("no header") << QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 18)
                               << notMetafile;
    QTest::newRow("placeable key only") << QByteArray("\xD7\xCD\xC6\x9A\x00\x00", 6) << header;
    // The placeable header is 22 bytes long, so byte 22 is the first of the standard header behind
    // it. Setting it to 7 gives a type that is neither 1 nor 2.
    QByteArray noStandard = WmfWriter().Placeable(0, 0, 10, 10, 96).Bytes();
    noStandard[22] = 7;
    QTest::newRow("placeable, no standard header") << noStandard << header;
    QTest::newRow("truncated record") << good + QByteArray("\x05\x00\x00", 3) << record;
    QTest::newRow("truncated last record") << good.left(good.size() - 2) << record;
    // A record starts with its length in 16-bit words, as 32 bits, then its function number. Here
    // the length is 0x40, or 128 bytes, with 8 bytes written. The next row's length overflows 32
    // bits once doubled to bytes, and the one after claims 2 words, less than the 3 that the
    // length and function themselves take, so stepping by it would land inside the same record.
    QTest::newRow("record past the end")
        << Canvas().Junk(QByteArray("\x40\x00\x00\x00\x1B\x04\x00\x00", 8)).Bytes() << record;
    QTest::newRow("record size huge")
        << Canvas().Junk(QByteArray("\xFF\xFF\xFF\xFF\x1B\x04", 6)).Bytes() << record;
    QTest::newRow("record under 3 words")
        << Canvas().Junk(QByteArray("\x02\x00\x00\x00\x1B\x04", 6)).Bytes() << record;
    // These three have a sound length but contents that don't fill their own claims: 50 points
    // with two given, a rectangle with two of its four coordinates, and a text of 40 bytes with
    // two present. The count has to be checked against the record and not just against the file.
    QTest::newRow("more points than the record")
        << Canvas().Record(0x0324, {50, 1, 1, 9, 9}).Bytes() << record;
    QTest::newRow("rectangle without corners") << Canvas().Record(0x041B, {10, 10}).Bytes() << record;
    QTest::newRow("text longer than its record") << Canvas().Record(0x0521, {40, 0x4141}).Bytes() << record;
    // The inch is a divisor when the size is worked out, so zero must be refused before the
    // division.
    QTest::newRow("zero inch") << WmfWriter().Placeable(0, 0, 100, 100, 0).Bytes() << badSize;
    QTest::newRow("empty box") << WmfWriter().Placeable(0, 0, 0, 100, 96).Bytes() << badSize;
    // 65,535 units at 95 an inch are about 66,225 pixels, just over the largest side of 65,535,
    // while the height is only about 101. The area is small, so the limit on a side must be tested
    // apart from the limit on the number of pixels.
    QTest::newRow("box wider than the largest side, within the decoding limit")
        << WmfWriter().Placeable(-32768, 0, 32767, 100, 95).Bytes() << tooLarge;
    QTest::newRow("box past the largest side")
        << WmfWriter().Placeable(-32768, -32768, 32767, 32767, 95).Bytes() << tooLarge;
    // About 1.07 billion pixels. Each side is allowed, and the same window is drawn a few rows at
    // a time further down; only drawing it whole is refused.
    QTest::newRow("window past the decoding limit")
        << WmfWriter().WindowExt(32767, 32767).Bytes() << tooLarge;
    QTest::newRow("zero window") << WmfWriter().WindowExt(0, 10).Bytes() << badSize;
    const QString drawsNothing =
        QStringLiteral("メタファイルの大きさがわかりません（何も描かれていません）。");
    // With neither a placeable box nor a window extent, the size comes from what is drawn. A moved
    // position, an empty clip or no records at all leave nothing to measure, which has a message
    // of its own and is not treated as a size of zero.
    QTest::newRow("no window extent, draws nothing")
        << WmfWriter().WindowOrg(0, 0).Pen(kSolid, 0, kRed).Select(0).MoveTo(5, 5).Bytes() << drawsNothing;
    QTest::newRow("no window extent, drawing clipped away")
        << WmfWriter().IntersectClip(0, 0, 0, 0).Rectangle(0, 0, 5, 5).Bytes() << drawsNothing;
    QTest::newRow("no window extent, no records") << WmfWriter().Bytes() << drawsNothing;
    // Claims that would cost more than they show are refused before anything is allocated.
    const QByteArray bomb = WmfWriter::RawDib(8192, 8192, 8, 1, {}, {kRed}, QByteArray("\x00\x01", 2));
    QTest::newRow("bitmap claiming 64 megapixels")
        << Canvas().StretchDib(bomb, 8192, 8192, 0, 0, 100, 100).Bytes() << tooLarge;
    QTest::newRow("blit bitmap claiming 64 megapixels")
        << Canvas().DibBitBlt(bomb, 10, 10, 0, 0).Bytes() << tooLarge;
    QByteArray patternBomb;
    WmfWriter::AppendU16(patternBomb, 5);
    WmfWriter::AppendU16(patternBomb, 0);
    QTest::newRow("pattern brush claiming 64 megapixels")
        << Canvas().Raw(0x0142, patternBomb + bomb).Bytes() << tooLarge;
    // Cuts 1,600 single-pixel holes into the clipping, one at each odd column and row below 80;
    // the first runs from 1,1 to 2,2. Each row of holes is left as 41 separate spans, 1,640 over
    // the 40 rows, so the clipping grows with every record though the picture is just 100 × 100.
    WmfWriter slivers = Canvas();
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 40; ++i) slivers.Record(0x0415, {2 * j + 2, 2 * i + 2, 2 * j + 1, 2 * i + 1});
    QTest::newRow("clipping of thousands of pieces") << slivers.Rectangle(0, 0, 100, 100).Bytes() << tooLarge;
    QTest::newRow("drawing wider than the largest side")
        << WmfWriter().ViewportExt(4, 4).Rectangle(-30000, -30000, 30000, 30000).Bytes() << tooLarge;
    // Two rings of 60,000 points. Each count fits in 16 bits but their sum, 120,000, doesn't, so a
    // sum kept in 16 bits would wrap to 54,464.
    QTest::newRow("polygon counts past the record")
        << Canvas().Record(0x0538, {2, 60000, 60000, 1, 1}).Bytes() << record;
  }
  void refusesMalformed() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    try {
      // The image is thrown away; only the refusal matters. QFAIL returns from the test, and an
      // exception of another type isn't caught here, so it can't pass for a refusal.
      Render(file);
      QFAIL("no DecodeError");
    } catch (const DecodeError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), cause);
    }
  }

  void playsRecordStream_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("drawn");
    // The builder's calls change the writer they are made on, so each row copies this one before
    // adding to it. The same habit returns in later tables.
    const WmfWriter brush = Canvas().Brush(kSolid, kRed).Select(1);
    QTest::newRow("unknown record skipped")
        << WmfWriter(brush).Record(0x0999, {1, 2, 3}).Rectangle(10, 10, 20, 20).Bytes() << true;
    QTest::newRow("no end record") << WmfWriter(brush).Rectangle(10, 10, 20, 20).Bytes(false) << true;
    // The end record, function 0, is written by hand before the rectangle, and bytes that form no
    // record follow. The rectangle must not appear and the trailing bytes must not count as
    // damage: reading stops for good at the end record.
    QTest::newRow("stops at the end record")
        << WmfWriter(brush).Record(0x0000, {}).Rectangle(10, 10, 20, 20).Junk("garbage").Bytes(false)
        << false;
  }
  void playsRecordStream() {
    QFETCH(QByteArray, file);
    QFETCH(bool, drawn);
    QCOMPARE(RenderOrFail(file).pixel(15, 15), drawn ? kRed : kNone);
  }

  // The rectangle from 10,10 to 50,30 covers columns 10 to 48 and rows 10 to 28 without a pen, but
  // columns 10 to 49 and rows 10 to 29 with one. Probes sit on the last inked pixel and the first
  // blank one on each side, so an error of one pixel shows.
  void fillsRectangle_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Probes>("probes");
    // Windows leaves out the right and bottom edges; without a pen one pixel more.
    QTest::newRow("null pen") << Canvas().Brush(kSolid, kRed).Select(1).Rectangle(10, 10, 50, 30).Bytes()
                              << Probes{{{10, 10}, kRed},  {{48, 28}, kRed}, {{49, 28}, kNone},
                                        {{48, 29}, kNone}, {{9, 10}, kNone}, {{10, 9}, kNone}};
    QTest::newRow("one-pixel pen") << Canvas()
                                          .Brush(kSolid, kRed)
                                          .Pen(kSolid, 0, kBlue)
                                          .Select(1)
                                          .Select(2)
                                          .Rectangle(10, 10, 50, 30)
                                          .Bytes()
                                   << Probes{{{10, 20}, kBlue}, {{49, 20}, kBlue}, {{50, 20}, kNone},
                                             {{30, 10}, kBlue}, {{30, 29}, kBlue}, {{30, 30}, kNone},
                                             {{30, 20}, kRed},  {{11, 11}, kRed}};
    // The corners are put in order before the edges are left out, so the same pixels are filled as
    // when they are given forwards.
    QTest::newRow("corners given backwards")
        << Canvas().Brush(kSolid, kRed).Select(1).Rectangle(50, 30, 10, 10).Bytes()
        << Probes{{{10, 10}, kRed}, {{48, 28}, kRed}, {{49, 29}, kNone}};
    QTest::newRow("null brush") << Canvas()
                                       .Brush(kNullBrush, kRed)
                                       .Pen(kSolid, 0, kBlue)
                                       .Select(1)
                                       .Select(2)
                                       .Rectangle(10, 10, 50, 30)
                                       .Bytes()
                                << Probes{{{10, 20}, kBlue}, {{30, 20}, kNone}};
    // Starts from a bare writer because Canvas would already have selected its null pen. With
    // nothing selected, shapes get a black outline and a white filling.
    QTest::newRow("default white brush and black pen")
        << WmfWriter().WindowExt(100, 100).Rectangle(10, 10, 50, 30).Bytes()
        << Probes{{{10, 20}, kBlack}, {{30, 20}, kWhite}};
  }
  void fillsRectangle() {
    QFETCH(QByteArray, file);
    QFETCH(Probes, probes);
    CheckProbes(RenderOrFail(file), probes);
  }

  void drawsShapes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Probes>("probes");
    QTest::addColumn<QRect>("inkWithin");
    const WmfWriter red = Canvas().Brush(kSolid, kRed).Select(1);
    // Star points in drawing order make a pentagram whose centre is wound twice.
    std::vector<QPoint> star;
    // Each point lies 144 degrees, two fifths of a turn, on from the last. The first is at -90
    // degrees, which is the top, 50,5, because y grows downwards; the second comes out at 76,86.
    for (int k = 0; k < 5; ++k) {
      const double a = (-90 + k * 144) * M_PI / 180;
      star.push_back(QPoint(qRound(50 + 45 * std::cos(a)), qRound(50 + 45 * std::sin(a))));
    }
    // The centre at 50,50 is enclosed twice, so the alternate mode (1) leaves it blank and the
    // winding mode (2) fills it. The point 50,15 lies in one arm, enclosed once, and is filled in
    // both.
    QTest::newRow("star, alternate") << WmfWriter(red).PolyFillMode(1).Polygon(star).Bytes()
                                     << Probes{{{50, 50}, kNone}, {{50, 15}, kRed}} << QRect(0, 0, 100, 100);
    QTest::newRow("star, winding") << WmfWriter(red).PolyFillMode(2).Polygon(star).Bytes()
                                   << Probes{{{50, 50}, kRed}, {{50, 15}, kRed}} << QRect(0, 0, 100, 100);
    std::vector<QPoint> square{{10, 10}, {40, 10}, {40, 40}, {10, 40}};
    std::vector<QPoint> inner{{20, 20}, {30, 20}, {30, 30}, {20, 30}};
    // The record holds the number of rings, then the number of points of each, then all the
    // points. Both rings run the same way round, so the winding mode would fill the inner one as
    // well: the blank pixel at 25,25 also shows that a file starts out in the alternate mode.
    QByteArray polyPolygon;
    WmfWriter::AppendU16(polyPolygon, 2);
    WmfWriter::AppendU16(polyPolygon, 4);
    WmfWriter::AppendU16(polyPolygon, 4);
    for (const auto& ring : {square, inner}) {
      for (QPoint p : ring) {
        WmfWriter::AppendU16(polyPolygon, quint16(p.x()));
        WmfWriter::AppendU16(polyPolygon, quint16(p.y()));
      }
    }
    QTest::newRow("polypolygon with a hole")
        << WmfWriter(red).Raw(0x0538, polyPolygon).Bytes() << Probes{{{15, 15}, kRed}, {{25, 25}, kNone}}
        << QRect(10, 10, 31, 31);
    // The shape's box, 10 to 91 by 10 to 51, leaves out its right and bottom edges, so ink may
    // reach column 90 and row 50: 81 × 41 pixels. The corner probes tell an ellipse from a filled
    // rectangle.
    QTest::newRow("ellipse") << WmfWriter(red).Ellipse(10, 10, 91, 51).Bytes()
                             << Probes{{{50, 30}, kRed}, {{12, 12}, kNone}, {{88, 48}, kNone}}
                             << QRect(10, 10, 81, 41);
    // Parameters of a raw record stand in the reverse order of the Windows call: the corner's
    // height and width, then bottom, right, top and left. The probe at 11,11 falls in the rounded
    // corner, 50,11 on the straight top edge.
    QTest::newRow("round rectangle") << WmfWriter(red).Record(0x061C, {20, 20, 51, 91, 10, 10}).Bytes()
                                     << Probes{{{50, 30}, kRed}, {{11, 11}, kNone}, {{50, 11}, kRed}}
                                     << QRect(10, 10, 81, 41);
    // From three o'clock to twelve o'clock, counterclockwise: the upper right quarter.
    QTest::newRow("pie") << WmfWriter(red).ArcLike(0x081A, 10, 10, 91, 91, {90, 50}, {50, 10}).Bytes()
                         << Probes{{{60, 40}, kRed}, {{30, 70}, kNone}, {{30, 30}, kNone}}
                         << QRect(49, 9, 43, 43);
    // The chord runs from 90,50 to 50,10, along x - y = 40. At 75,25 the difference is 50, outside
    // that line and inside the curve, so it is filled; at 60,40 it is 20, on the centre's side, so
    // it stays blank, though the pie above fills it. Both allow ink a pixel beyond the quarter on
    // each side.
    QTest::newRow("chord") << WmfWriter(red).ArcLike(0x0830, 10, 10, 91, 91, {90, 50}, {50, 10}).Bytes()
                           << Probes{{{75, 25}, kRed}, {{60, 40}, kNone}} << QRect(49, 9, 43, 43);
    QTest::newRow("arc") << Canvas()
                                .Pen(kSolid, 0, kBlue)
                                .Select(1)
                                .ArcLike(0x0817, 10, 10, 91, 91, {90, 50}, {50, 10})
                                .Bytes()
                         << Probes{{{60, 40}, kNone}} << QRect(49, 9, 43, 43);
    QTest::newRow("polyline")
        << Canvas().Pen(kSolid, 0, kBlue).Select(1).Polyline({{10, 10}, {50, 10}, {50, 50}}).Bytes()
        << Probes{{{30, 10}, kBlue}, {{50, 30}, kBlue}, {{30, 30}, kNone}} << QRect(10, 10, 41, 41);
  }
  // Probes look at a few points only. The box around all ink catches a part drawn astray, such as
  // the wrong quarter of a pie, and the check for ink catches a shape not drawn at all, which the
  // arc's single blank probe would let by.
  void drawsShapes() {
    QFETCH(QByteArray, file);
    QFETCH(Probes, probes);
    QFETCH(QRect, inkWithin);
    const QImage image = RenderOrFail(file);
    CheckProbes(image, probes);
    const QRect ink = InkBox(image);
    QVERIFY(!ink.isNull());
    QVERIFY2(inkWithin.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3×%4")
                                                     .arg(ink.x())
                                                     .arg(ink.y())
                                                     .arg(ink.width())
                                                     .arg(ink.height())));
  }

  // A width of 0 and a width of 1 both give a line one pixel thick on this canvas. Dashes show in
  // thin pens; a dashed pen of width 5 must come out unbroken.
  void drawsPens_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("thickness");  // inked rows in one column
    QTest::addColumn<bool>("gaps");      // along the line
    QTest::newRow("cosmetic") << kSolid << 0 << 1 << false;
    QTest::newRow("one unit") << kSolid << 1 << 1 << false;
    QTest::newRow("five units") << kSolid << 5 << 5 << false;
    QTest::newRow("dashed") << 1 << 0 << 1 << true;
    QTest::newRow("dotted") << 2 << 0 << 1 << true;
    QTest::newRow("wide dashes draw solid") << 1 << 5 << 5 << false;
    QTest::newRow("null") << kNullPen << 3 << 0 << false;
  }
  void drawsPens() {
    QFETCH(int, style);
    QFETCH(int, width);
    QFETCH(int, thickness);
    QFETCH(bool, gaps);
    const QImage image = RenderOrFail(WmfWriter()
                                          .WindowExt(100, 100)
                                          .Pen(style, width, kGreen)
                                          .Select(0)
                                          .BkMode(1)
                                          .MoveTo(10, 50)
                                          .LineTo(90, 50)
                                          .Bytes());
    int rows = 0;
    // Runs from column 12 to 87, short of the line's ends at 10 and 90, so that the shape of the
    // ends plays no part. Taking the largest count over the columns lets a dashed line pass, whose
    // gaps have no ink at all. The background mode is transparent, so any pixel that isn't the
    // pen's colour must be blank.
    for (int x = 12; x < 88; ++x) {
      int column = 0;
      for (int y = 0; y < 100; ++y) {
        if (image.pixel(x, y) == kGreen) {
          ++column;
        } else {
          QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
      }
      rows = std::max(rows, column);
    }
    QCOMPARE(rows, thickness);
    // A null pen inks nothing, so the search for gaps below would find one in each column.
    if (thickness == 0) return;
    bool gap = false;
    // Row 50 is the middle of the line whatever its width: five pixels cover rows 48 to 52.
    for (int x = 12; x < 88; ++x) gap |= image.pixel(x, 50) != kGreen;
    QCOMPARE(gap, gaps);
  }

  void hatchesWithBackgroundMode_data() {
    QTest::addColumn<int>("bkMode");
    QTest::addColumn<QRgb>("between");
    QTest::newRow("transparent") << 1 << kNone;
    QTest::newRow("opaque") << 2 << kYellow;
  }
  void hatchesWithBackgroundMode() {
    QFETCH(int, bkMode);
    QFETCH(QRgb, between);
    const QImage image = RenderOrFail(Canvas()
                                          .Brush(kHatched, kBlue, 0)
                                          .Select(1)
                                          .BkMode(bkMode)
                                          .BkColor(kYellow)
                                          .Rectangle(0, 0, 100, 100)
                                          .Bytes());
    // Horizontal hatching: every pixel of a row is alike, and rows are lines or gaps.
    int lines = 0;
    // Looks at 32 rows away from the picture's edges. Between 3 and 5 lines are accepted, which
    // fits one line about every 8 pixels without fixing where the first one falls.
    for (int y = 8; y < 40; ++y) {
      const QRgb row = image.pixel(20, y);
      for (int x = 8; x < 40; ++x) QCOMPARE(image.pixel(x, y), row);
      if (row == kBlue) {
        ++lines;
      } else {
        QCOMPARE(row, between);
      }
    }
    QVERIFY(lines >= 3 && lines <= 5);
  }

  void takesLowestFreeSlot() {
    // Slot 0 is the canvas's pen. A: 1, B: 2; deleting A frees 1 for C.
    const QImage image = RenderOrFail(Canvas()
                                          .Brush(kSolid, kRed)
                                          .Brush(kSolid, kGreen)
                                          .Delete(1)
                                          .Brush(kSolid, kBlue)
                                          .Select(1)
                                          .Rectangle(0, 0, 50, 50)
                                          .Select(2)
                                          .Rectangle(50, 0, 100, 50)
                                          .Delete(0)
                                          .Pen(kSolid, 0, kYellow)
                                          .Select(0)
                                          .MoveTo(0, 80)
                                          .LineTo(100, 80)
                                          .Bytes());
    // Blue on the left shows that the third brush took slot 1, green on the right that deleting
    // slot 1 left slot 2 where it was. The yellow line shows that slot 0 can be used again as soon
    // as its pen is deleted, even though that pen was still selected.
    CheckProbes(image, {{{20, 20}, kBlue}, {{70, 20}, kGreen}, {{50, 80}, kYellow}});
  }

  void undrawnObjectsTakeSlots_data() {
    QTest::addColumn<QByteArray>("create");
    QTest::newRow("palette") << WmfWriter().Palette().Records();
    QTest::newRow("region") << WmfWriter().Record(0x06FF, {0, 6, 0, 0, 22, 0, 0, 0, 0, 10, 10}).Records();
    QTest::newRow("bitmap pattern brush") << WmfWriter().Record(0x01F9, {0, 0, 0, 0}).Records();
    // Three words can't hold a bitmap's header. The renderer must pass over such a brush and draw
    // the rest of the file, whereas a drawing record too short for its contents makes it refuse
    // the file.
    QTest::newRow("unreadable DIB pattern brush") << WmfWriter().Record(0x0142, {5, 0, 1, 2, 3}).Records();
  }
  void undrawnObjectsTakeSlots() {
    QFETCH(QByteArray, create);
    // The object lands in slot 1, so red is in slot 2; selecting slot 1 changes nothing.
    const QByteArray file = Canvas()
                                .Junk(create)
                                .Brush(kSolid, kRed)
                                .Brush(kSolid, kGreen)
                                .Select(2)
                                .Select(1)
                                .Rectangle(0, 0, 50, 50)
                                .Bytes();
    QCOMPARE(RenderOrFail(file).pixel(20, 20), kRed);
  }

  void drawsPaletteColours_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Probes>("probes");
    using W = WmfWriter;
    // Makes a colour that names an entry of the palette and not a colour of its own. The calls
    // ending in Ref take such raw values, where Brush and Pen take a QRgb.
    const auto index = &WmfWriter::PaletteIndex;
    // Slot 0 is the canvas's pen; the palette goes to slot 1, a brush to 2.
    const auto withPalette = [](const std::vector<QRgb>& colours, int flags = 0) {
      return Canvas().Palette(colours, flags).SelectPalette(1).RealizePalette();
    };
    const std::vector<QRgb> rgb{kRed, kGreen, kBlue};
    QTest::newRow("brush")
        << withPalette(rgb).BrushRef(kSolid, index(1)).Select(2).Rectangle(0, 0, 50, 50).Bytes()
        << Probes{{{20, 20}, kGreen}};
    QTest::newRow("pen")
        << withPalette(rgb).PenRef(kSolid, 10, index(2)).Select(2).MoveTo(0, 80).LineTo(100, 80).Bytes()
        << Probes{{{50, 80}, kBlue}};
    QTest::newRow("background colour")
        << withPalette(rgb).BkColorRef(index(2)).ExtTextOut(0, 0, 2, {10, 10, 40, 40}, "").Bytes()
        << Probes{{{20, 20}, kBlue}};
    QTest::newRow("pixel") << withPalette(rgb).SetPixelRef(5, 5, index(0)).Bytes() << Probes{{{5, 5}, kRed}};
    // The palette has entries 0, 1 and 2. Index 3 is past its end and draws black; it must neither
    // read beyond the entries nor wrap round to the first one.
    QTest::newRow("index past the palette")
        << withPalette(rgb).BrushRef(kSolid, index(3)).Select(2).Rectangle(0, 0, 50, 50).Bytes()
        << Probes{{{20, 20}, kBlack}};
    QTest::newRow("default palette") << Canvas()
                                            .BrushRef(kSolid, index(13))
                                            .BrushRef(kSolid, index(20))
                                            .Select(1)
                                            .Rectangle(0, 0, 50, 50)
                                            .Select(2)
                                            .Rectangle(50, 0, 100, 50)
                                            .Bytes()
                                     << Probes{{{20, 20}, kRed}, {{70, 20}, kBlack}};
    // The top byte of 2 marks a colour given outright, with no look-up in the palette. Its 0xFF is
    // in the third byte, which is blue in a metafile.
    QTest::newRow("PALETTERGB")
        << withPalette(rgb).BrushRef(kSolid, 0x02FF0000).Select(2).Rectangle(0, 0, 50, 50).Bytes()
        << Probes{{{20, 20}, kBlue}};
    // The brush is made and selected while no palette of the file's own is in use, yet it must
    // draw green. So a palette index is kept as an index and looked up when something is drawn,
    // and the rows on changed, animated and resized palettes rest on the same rule.
    QTest::newRow("palette selected after the brush") << Canvas()
                                                             .BrushRef(kSolid, index(1))
                                                             .Select(1)
                                                             .Palette(rgb)
                                                             .SelectPalette(2)
                                                             .Rectangle(0, 0, 50, 50)
                                                             .Bytes()
                                                      << Probes{{{20, 20}, kGreen}};
    // Two entries are replaced from number 1 on: entry 1 becomes yellow and entry 2 white. The
    // brush selected earlier follows the change, as does one made afterwards.
    QTest::newRow("entries set after the brush") << withPalette(rgb)
                                                        .BrushRef(kSolid, index(1))
                                                        .Select(2)
                                                        .PaletteEntries(0x0037, 1, {kYellow, kWhite})
                                                        .Rectangle(0, 0, 50, 50)
                                                        .BrushRef(kSolid, index(2))
                                                        .Select(3)
                                                        .Rectangle(50, 0, 100, 50)
                                                        .Bytes()
                                                 << Probes{{{20, 20}, kYellow}, {{70, 20}, kWhite}};
    // Animation changes only the entries kept for it (PC_RESERVED, flag 1).
    QTest::newRow("animated entries") << Canvas()
                                             .Palette({kRed, kGreen}, 1)
                                             .Palette({kRed, kGreen})
                                             .BrushRef(kSolid, index(1))
                                             .Select(3)
                                             .SelectPalette(1)
                                             .PaletteEntries(0x0436, 0, {kBlue, kYellow})
                                             .Rectangle(0, 0, 50, 50)
                                             .SelectPalette(2)
                                             .PaletteEntries(0x0436, 0, {kBlue, kYellow})
                                             .Rectangle(50, 0, 100, 50)
                                             .Bytes()
                                      << Probes{{{20, 20}, kYellow}, {{70, 20}, kGreen}};
    // Shrinking to 2 entries drops entry 2, so the brush draws black. Growing back to 3 must give
    // a new black entry and not bring the old blue back.
    QTest::newRow("resized palette") << withPalette(rgb)
                                            .BrushRef(kSolid, index(2))
                                            .Select(2)
                                            .ResizePalette(2)
                                            .Rectangle(0, 0, 50, 50)
                                            .ResizePalette(3)
                                            .Rectangle(50, 0, 100, 50)
                                            .Bytes()
                                     << Probes{{{20, 20}, kBlack}, {{70, 20}, kBlack}};
    // The selected palette belongs to the state that SaveDc keeps. One brush for entry 1 draws
    // white under the second palette and green again once the first is restored.
    QTest::newRow("restored palette") << withPalette(rgb)
                                             .Palette({kYellow, kWhite})
                                             .BrushRef(kSolid, index(1))
                                             .Select(3)
                                             .SaveDc()
                                             .SelectPalette(2)
                                             .Rectangle(0, 0, 50, 50)
                                             .RestoreDc(-1)
                                             .Rectangle(50, 0, 100, 50)
                                             .Bytes()
                                      << Probes{{{20, 20}, kWhite}, {{70, 20}, kGreen}};
    // A bitmap whose colour table holds palette indices (usage 1).
    QByteArray params;
    // Parameters of the StretchDIB record: a 32-bit raster operation, then usage, source height
    // and width, source y and x, and the target's height, width, y and x. Here a bitmap 2 wide and
    // 1 high is stretched to 100 × 50.
    W::AppendU32(params, 0x00CC0020);
    for (int v : {1, 1, 2, 0, 0, 50, 100, 0, 0}) W::AppendU16(params, quint16(v));
    // Built without a colour table; two 16-bit entries are then put in right behind the 40-byte
    // header, and the count of colours in that header is set to match. The first pixel leads to
    // palette entry 2, blue, the second to entry 7, which the palette of three doesn't have, so it
    // is black.
    QByteArray dib = W::RawDib(2, 1, 8, 0, {}, {}, QByteArray("\x00\x01\x00\x00", 4));
    dib.insert(40, QByteArray("\x02\x00\x07\x00", 4));  // entries 2 and 7
    dib[32] = 2;                                        // colours used
    QTest::newRow("bitmap of palette indices") << withPalette(rgb).Raw(0x0F43, params + dib).Bytes()
                                               << Probes{{{20, 20}, kBlue}, {{70, 20}, kBlack}};
  }
  void drawsPaletteColours() {
    QFETCH(QByteArray, file);
    QFETCH(Probes, probes);
    CheckProbes(RenderOrFail(file), probes);
  }

  // The header declares two objects. The canvas's pen and the red brush fill both places, so the
  // green brush is dropped and selecting slot 2 must leave red selected. A table that grew on
  // demand would draw green here.
  void fullTableDropsObjects() {
    const QImage image = RenderOrFail(Canvas()
                                          .DeclaredObjects(2)
                                          .Brush(kSolid, kRed)
                                          .Brush(kSolid, kGreen)
                                          .Select(1)
                                          .Select(2)
                                          .Rectangle(0, 0, 50, 50)
                                          .Bytes());
    QCOMPARE(image.pixel(20, 20), kRed);
  }

  // When the restore is played, red was saved first, green second, and blue is selected. A
  // negative number counts back from the latest save, so -1 gives green and -2 red; a positive one
  // names a save from the first on, so 1 is red and 2 green. Zero and numbers reaching past the
  // saves change nothing and leave blue.
  void restoresSavedState_data() {
    QTest::addColumn<int>("restore");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("-1") << -1 << kGreen;
    QTest::newRow("-2") << -2 << kRed;
    QTest::newRow("first save") << 1 << kRed;
    QTest::newRow("second save") << 2 << kGreen;
    QTest::newRow("deeper than saved") << -3 << kBlue;
    QTest::newRow("beyond the saves") << 3 << kBlue;
    QTest::newRow("zero") << 0 << kBlue;
  }
  void restoresSavedState() {
    QFETCH(int, restore);
    QFETCH(QRgb, colour);
    const QImage image = RenderOrFail(Canvas()
                                          .Brush(kSolid, kRed)
                                          .Brush(kSolid, kGreen)
                                          .Brush(kSolid, kBlue)
                                          .Select(1)
                                          .SaveDc()
                                          .Select(2)
                                          .SaveDc()
                                          .Select(3)
                                          .RestoreDc(restore)
                                          .Rectangle(0, 0, 50, 50)
                                          .Bytes());
    QCOMPARE(image.pixel(20, 20), colour);
  }

  void savesPastTheCapStillPairUp() {
    // Red is saved once, blue 1099 times: past the cap of saved states.
    WmfWriter w =
        Canvas().Brush(kSolid, kRed).Brush(kSolid, kBlue).Brush(kSolid, kGreen).Select(1).SaveDc().Select(2);
    for (int i = 0; i < 1099; ++i) w.SaveDc();
    // There are 1,100 saves by now. Restoring by -1098 goes back to the third, made with blue
    // selected, and leaves two on the stack; the next restore by -2 reaches the first, with red.
    // That comes out right only if saves past the cap are still counted: if they were simply
    // ignored, -1098 would reach too far or land on another state.
    w.Select(3)
        .Rectangle(0, 0, 50, 50)
        .RestoreDc(-1098)
        .Rectangle(50, 0, 100, 50)
        .RestoreDc(-2)
        .Rectangle(0, 50, 50, 100);
    CheckProbes(RenderOrFail(w.Bytes()), {{{20, 20}, kGreen}, {{70, 20}, kBlue}, {{20, 70}, kRed}});
  }

  void clipsAndRestoresClipping() {
    const QImage image = RenderOrFail(Canvas()
                                          .Brush(kSolid, kRed)
                                          .Brush(kSolid, kBlue)
                                          .Select(1)
                                          .SaveDc()
                                          .IntersectClip(20, 20, 60, 60)
                                          .Record(0x0415, {40, 40, 30, 30})  // exclude 30,30 to 40,40
                                          .Rectangle(0, 0, 100, 50)
                                          .RestoreDc(-1)
                                          .Select(2)
                                          .Rectangle(0, 70, 100, 100)
                                          .Bytes());
    // The clip keeps columns and rows 20 to 59, so 59,45 is inked and 60,45 is not, and the
    // excluded square leaves 35,35 blank. The blue pixel at 10,80 lies outside that clip, so it
    // proves that restoring the state brought back the clipping as well as the objects.
    CheckProbes(image, {{{20, 20}, kRed},
                        {{59, 45}, kRed},
                        {{60, 45}, kNone},
                        {{19, 25}, kNone},
                        {{10, 10}, kNone},
                        {{35, 35}, kNone},
                        {{10, 80}, kBlue}});
  }

  void mapsWindowToPicture_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Probes>("probes");
    // Adds the null pen as slot 0 and the red brush as slot 1, so the writer passed in may set up
    // boxes and windows but must not have created objects. It is taken by value, so the caller's
    // writer isn't changed.
    const auto red = [](WmfWriter w) {
      w.Pen(kNullPen, 0, 0).Select(0).Brush(kSolid, kRed).Select(1);
      return w;
    };
    // The right half of the box, in each file's own units.
    QTest::newRow("placeable box")
        << red(WmfWriter().Placeable(1000, 2000, 2000, 3000, 1000)).Rectangle(1500, 2000, 2000, 3000).Bytes()
        << Probes{{{70, 48}, kRed}, {{94, 94}, kRed}, {{95, 95}, kNone}, {{20, 48}, kNone}};
    // A window set by the file is laid over the whole box in place of the box's own units, so 5 to
    // 10 of 10 units is again the right half.
    QTest::newRow("placeable, window set by the file")
        << red(WmfWriter().Placeable(1000, 2000, 2000, 3000, 1000).WindowOrg(0, 0).WindowExt(10, 10))
               .Rectangle(5, 0, 10, 10)
               .Bytes()
        << Probes{{{70, 48}, kRed}, {{20, 48}, kNone}};
    QTest::newRow("standard, window origin")
        << red(WmfWriter().WindowOrg(100, 100).WindowExt(100, 100)).Rectangle(150, 100, 200, 200).Bytes()
        << Probes{{{70, 48}, kRed}, {{20, 48}, kNone}};
    // A negative height turns the y axis upwards: y = 0 is the bottom edge and y = 30 is at row
    // 70, so the lower part is filled.
    QTest::newRow("standard, upside-down window")
        << red(WmfWriter().WindowOrg(0, 100).WindowExt(100, -100)).Rectangle(0, 0, 100, 30).Bytes()
        << Probes{{{50, 90}, kRed}, {{50, 10}, kNone}};
    QTest::newRow("viewport origin")
        << red(WmfWriter().WindowExt(100, 100).ViewportOrg(50, 0)).Rectangle(0, 0, 50, 100).Bytes()
        << Probes{{{70, 48}, kRed}, {{20, 48}, kNone}};
    // In a placeable file the viewport's origin counts in the box's units and not in pixels: 720
    // of 1,440 units move the drawing by 48 pixels.
    QTest::newRow("placeable, viewport origin in the box's units")
        << red(WmfWriter().Placeable(0, 0, 1440, 1440, 1440).ViewportOrg(720, 0))
               .Rectangle(0, 0, 720, 1440)
               .Bytes()
        << Probes{{{70, 48}, kRed}, {{20, 48}, kNone}};
    // A fixed mode's inch is the box's own: 254 tenths of a millimetre fill a box an inch square.
    QTest::newRow("placeable, metric from the box's lower left")
        << red(WmfWriter().Placeable(0, 0, 1440, 1440, 1440).MapMode(2).ViewportOrg(0, 1440))
               .Rectangle(0, 0, 254, 254)
               .Bytes()
        << Probes{{{1, 1}, kRed}, {{94, 94}, kRed}};
    // In this row and the next, the first extent fixes the picture at 200 × 100 and the second
    // makes 100 units span it. The anisotropic mode (8) stretches each axis by itself, so the
    // square fills all 200 columns. The isotropic mode (7) keeps both scales equal, so it ends at
    // column 100 and the right half stays blank.
    QTest::newRow("anisotropic stretches")
        << red(WmfWriter().WindowExt(200, 100).MapMode(8).WindowExt(100, 100))
               .Rectangle(0, 0, 100, 100)
               .Bytes()
        << Probes{{{150, 50}, kRed}, {{20, 50}, kRed}};
    QTest::newRow("isotropic keeps squares")
        << red(WmfWriter().WindowExt(200, 100).MapMode(7).WindowExt(100, 100))
               .Rectangle(0, 0, 100, 100)
               .Bytes()
        << Probes{{{150, 50}, kNone}, {{20, 50}, kRed}};
  }
  void mapsWindowToPicture() {
    QFETCH(QByteArray, file);
    QFETCH(Probes, probes);
    CheckProbes(RenderOrFail(file), probes);
  }

  // Ten millimetres are 37.8 pixels at 96 an inch: 100 tenths or 1,000 hundredths of a millimetre.
  // Two fifths of an inch are 38.4: 40 hundredths, 400 thousandths or 576 twips. A negative number
  // of pixels means that the mode draws downwards from the origin.
  void fixedMapModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("units");  // in the mode's units, about 38 pixels
    QTest::addColumn<int>("pixels");
    QTest::newRow("text, downwards") << 1 << 30 << -30;
    QTest::newRow("lometric") << 2 << 100 << 38;
    QTest::newRow("himetric") << 3 << 1000 << 38;
    QTest::newRow("loenglish") << 4 << 40 << 38;
    QTest::newRow("hienglish") << 5 << 400 << 38;
    QTest::newRow("twips") << 6 << 576 << 38;
  }
  void fixedMapModes() {
    QFETCH(int, mode);
    QFETCH(int, units);
    QFETCH(int, pixels);
    // The origin is put at device row 60; the fixed modes draw upwards from it.
    const QImage image = RenderOrFail(Canvas()
                                          .Brush(kSolid, kRed)
                                          .Select(1)
                                          .MapMode(mode)
                                          .ViewportOrg(0, 60)
                                          .WindowExt(7, 7)  // ignored in fixed modes
                                          .Rectangle(0, 0, units, units)
                                          .Bytes());
    // For 38 pixels the square should lie between rows 22 and 60, for -30 between rows 60 and 90.
    // The probes keep 2 pixels away from each edge, which leaves room for rounding the units to
    // pixels.
    const int top = pixels > 0 ? 60 - pixels : 60;
    const int bottom = pixels > 0 ? 60 : 60 - pixels;
    CheckProbes(image, {{{5, top + 2}, kRed},
                        {{5, bottom - 2}, kRed},
                        {{5, top - 2}, kNone},
                        {{5, bottom + 2}, kNone},
                        {{std::abs(pixels) + 2, (top + bottom) / 2}, kNone}});
  }

  void stretchesBitmaps_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Probes>("probes");
    const std::vector<std::vector<QRgb>> quarters{{kRed, kGreen}, {kBlue, kWhite}};
    const QByteArray dib = WmfWriter::Dib(quarters);
    // Each pixel of the 2 × 2 source becomes a block of 20 × 20. Unlike a shape without a pen, a
    // bitmap fills its whole target: 49,49 is inked and 50,50 is the first blank one.
    const Probes upright{{{15, 15}, kRed}, {{45, 15}, kGreen}, {{15, 45}, kBlue}, {{45, 45}, kWhite},
                         {{9, 9}, kNone},  {{50, 50}, kNone},  {{10, 10}, kRed},  {{49, 49}, kWhite}};
    QTest::newRow("StretchDIB") << Canvas().StretchDib(dib, 2, 2, 10, 10, 40, 40).Bytes() << upright;
    QTest::newRow("StretchDIB, top-down bitmap")
        << Canvas().StretchDib(WmfWriter::Dib(quarters, true), 2, 2, 10, 10, 40, 40).Bytes() << upright;
    QTest::newRow("DIBStretchBlt") << Canvas().DibStretchBlt(dib, 0, 0, 2, 2, 10, 10, 40, 40).Bytes()
                                   << upright;
    // A one-row source: StretchDIB counts rows from the bottom, the blits from the top.
    const Probes bottomRow{{{15, 15}, kBlue}, {{45, 25}, kWhite}, {{15, 35}, kNone}};
    const Probes topRow{{{15, 15}, kRed}, {{45, 25}, kGreen}, {{15, 35}, kNone}};
    QTest::newRow("StretchDIB, part")
        << Canvas().StretchDibPart(dib, 0, 0, 2, 1, 10, 10, 40, 20).Bytes() << bottomRow;
    QTest::newRow("StretchDIB, part of top-down")
        << Canvas().StretchDibPart(WmfWriter::Dib(quarters, true), 0, 0, 2, 1, 10, 10, 40, 20).Bytes()
        << topRow;
    QTest::newRow("DIBStretchBlt, part")
        << Canvas().DibStretchBlt(dib, 0, 0, 2, 1, 10, 10, 40, 20).Bytes() << topRow;
    // The target starts at 50 with a width of -40, so it covers the same columns as the upright
    // row, with left and right exchanged.
    QTest::newRow("StretchDIB, mirrored") << Canvas().StretchDib(dib, 2, 2, 50, 10, -40, 40).Bytes()
                                          << Probes{{{15, 15}, kGreen}, {{45, 15}, kRed}, {{45, 45}, kBlue}};
    QTest::newRow("DIBBitBlt") << Canvas().DibBitBlt(dib, 2, 2, 10, 10).Bytes()
                               << Probes{{{10, 10}, kRed},
                                         {{11, 10}, kGreen},
                                         {{10, 11}, kBlue},
                                         {{11, 11}, kWhite},
                                         {{12, 12}, kNone}};
    // At 192 units an inch two units make a pixel, so the 100-unit bitmap covers 50 pixels of the
    // 100-pixel picture.
    QTest::newRow("placeable, scaled")
        << WmfWriter().Placeable(0, 0, 200, 200, 192).StretchDib(dib, 2, 2, 0, 0, 100, 100).Bytes()
        << Probes{{{10, 10}, kRed}, {{40, 40}, kWhite}, {{60, 60}, kNone}};
    // The mask trick: AND a mask (white around a black square), then OR the picture
    // (black around a red square). Around the square the picture box shows through.
    const QByteArray mask =
        WmfWriter::Dib({{kWhite, kWhite, kWhite}, {kWhite, kBlack, kWhite}, {kWhite, kWhite, kWhite}});
    const QByteArray picture =
        WmfWriter::Dib({{kBlack, kBlack, kBlack}, {kBlack, kRed, kBlack}, {kBlack, kBlack, kBlack}});
    // AND with white and OR with black both leave what is there, and around the square nothing has
    // been drawn. So 5,5 must stay transparent, and not turn white from the mask or black from the
    // picture.
    QTest::newRow("mask and picture") << Canvas()
                                             .StretchDib(mask, 3, 3, 0, 0, 30, 30, 0x008800C6)
                                             .StretchDib(picture, 3, 3, 0, 0, 30, 30, 0x00EE0086)
                                             .Bytes()
                                      << Probes{{{15, 15}, kRed}, {{5, 5}, kNone}, {{25, 15}, kNone}};
    // Yellow AND red, channel by channel, is 0xFFFF00 & 0xFF0000, which leaves red. On a drawn
    // background the operation has to work with the colours underneath.
    QTest::newRow("AND onto a drawing")
        << Canvas()
               .Brush(kSolid, kYellow)
               .Select(1)
               .Rectangle(0, 0, 100, 100)
               .StretchDib(WmfWriter::Dib({{kRed}}), 1, 1, 0, 0, 10, 10, 0x008800C6)
               .Bytes()
        << Probes{{{5, 5}, kRed}, {{20, 20}, kYellow}};
    // The raster operation is split into two words, low word first, then come the height, width, y
    // and x. The fill takes in all 20 pixels, 10 to 29, without the pixel that a penless rectangle
    // leaves out.
    QTest::newRow("PatBlt with the brush")
        << Canvas().Brush(kSolid, kBlue).Select(1).Record(0x061D, {0x0021, 0x00F0, 20, 20, 10, 10}).Bytes()
        << Probes{{{10, 10}, kBlue}, {{29, 29}, kBlue}, {{30, 30}, kNone}};
  }
  void stretchesBitmaps() {
    QFETCH(QByteArray, file);
    QFETCH(Probes, probes);
    CheckProbes(RenderOrFail(file), probes);
  }

  // Coordinates that are even in both directions show the pattern's first pixel, so 10,10 is red
  // and each step to the side or down changes the colour: one pattern pixel is drawn as one pixel
  // of the picture.
  void tilesPatternBrush() {
    QByteArray params;
    WmfWriter::AppendU16(params, 5);
    WmfWriter::AppendU16(params, 0);
    params.append(WmfWriter::Dib({{kRed, kGreen}, {kGreen, kRed}}));
    const QImage image =
        RenderOrFail(Canvas().Raw(0x0142, params).Select(1).Rectangle(0, 0, 100, 100).Bytes());
    CheckProbes(image, {{{10, 10}, kRed}, {{11, 10}, kGreen}, {{10, 11}, kGreen}, {{11, 11}, kRed}});
  }

  // The number is a sum of flags: 2 puts the text's right end at the point, 6 its middle; 8 puts
  // its bottom there, 24 its baseline. Zero is left and top. "Hgjq" has strokes above and below
  // the baseline, so baseline text must have ink on both sides of row 50.
  void alignsText_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("inkWithin");
    QTest::addColumn<QPoint>("inkCrossing");  // a row and a column some ink crosses, or -1
    QTest::newRow("left top") << 0 << QPoint(20, 50) << QRect(20, 50, 180, 50) << QPoint(-1, -1);
    QTest::newRow("right bottom") << (2 | 8) << QPoint(180, 50) << QRect(0, 0, 181, 51) << QPoint(-1, -1);
    QTest::newRow("centre baseline") << (6 | 24) << QPoint(100, 50) << QRect(0, 0, 200, 100)
                                     << QPoint(100, 50);
  }
  void alignsText() {
    QFETCH(int, align);
    QFETCH(QPoint, at);
    QFETCH(QRect, inkWithin);
    QFETCH(QPoint, inkCrossing);
    const QImage image = RenderOrFail(WmfWriter()
                                          .WindowExt(200, 100)
                                          .Font(-30, "Liberation Sans")
                                          .Select(0)
                                          .BkMode(1)
                                          .TextAlign(align)
                                          .TextOut(at.x(), at.y(), "Hgjq")
                                          .Bytes());
    const QRect ink = InkBox(image);
    QVERIFY(!ink.isNull());
    QVERIFY2(inkWithin.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3×%4")
                                                     .arg(ink.x())
                                                     .arg(ink.y())
                                                     .arg(ink.width())
                                                     .arg(ink.height())));
    // The font is 30 pixels high, so the ink from the top of the H to the foot of the descenders
    // has to be near that. This catches text drawn at the wrong size that would still fit within
    // the box.
    QVERIFY(ink.height() >= 20 && ink.height() <= 35);
    if (inkCrossing.x() >= 0) {
      QVERIFY(ink.left() < inkCrossing.x() && ink.right() > inkCrossing.x());
      QVERIFY(ink.top() < inkCrossing.y() && ink.bottom() > inkCrossing.y());
    }
  }

  void movesCurrentPositionWithText() {
    const auto text = [](bool updateCp) {
      WmfWriter w;
      w.WindowExt(200, 60).Font(-30, "Liberation Sans").Select(0).BkMode(1);
      if (updateCp) {
        // With flag 1 each text starts at the current position and moves it on, and the 0,0 given
        // with the text is ignored. The second "HH" must therefore start exactly where the first
        // one ends.
        w.TextAlign(1).MoveTo(10, 10).TextOut(0, 0, "HH").TextOut(0, 0, "HH");
      } else {
        w.TextOut(10, 10, "HHHH");
      }
      return RenderOrFail(w.Bytes());
    };
    const QImage joined = text(true);
    // Checked before the comparison because two failed renderings would give equal null images.
    QVERIFY(!InkBox(joined).isNull());
    QCOMPARE(joined, text(false));
  }

  // The escapement of 900 is in tenths of a degree, and the baseline starts at 50,190. The
  // letters' tops point to the left, so their ink lies just left of column 50, and an H has
  // nothing below the baseline that could reach past it.
  void turnsTextByEscapement() {
    const QImage image = RenderOrFail(WmfWriter()
                                          .WindowExt(100, 200)
                                          .Font(-30, "Liberation Sans", 0, 400, 900)
                                          .Select(0)
                                          .BkMode(1)
                                          .TextAlign(24)
                                          .TextOut(50, 190, "HHHH")
                                          .Bytes());
    const QRect ink = InkBox(image);
    // Turned a quarter counterclockwise, the line reads upwards from its start.
    QVERIFY(ink.height() > 2 * ink.width());
    QVERIFY(ink.bottom() <= 190 && ink.bottom() > 170);
    QVERIFY(ink.right() < 50 && ink.left() > 20);
  }

  void fillsTextBackground_data() {
    QTest::addColumn<int>("bkMode");
    QTest::addColumn<bool>("filled");
    QTest::newRow("opaque") << 2 << true;
    QTest::newRow("transparent") << 1 << false;
  }
  // The narrow letters leave most of their cell free, so an opaque background shows as well over
  // 100 yellow pixels. The blue count makes sure that the text itself was drawn in both modes.
  void fillsTextBackground() {
    QFETCH(int, bkMode);
    QFETCH(bool, filled);
    const QImage image = RenderOrFail(WmfWriter()
                                          .WindowExt(200, 100)
                                          .Font(-30, "Liberation Sans")
                                          .Select(0)
                                          .BkMode(bkMode)
                                          .BkColor(kYellow)
                                          .TextColor(kBlue)
                                          .TextOut(10, 10, "ii")
                                          .Bytes());
    int yellow = 0, blue = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        yellow += image.pixel(x, y) == kYellow;
        blue += image.pixel(x, y) == kBlue;
      }
    }
    QVERIFY(blue > 20);
    QCOMPARE(yellow > 100, filled);
  }

  void decodesShiftJis() {
    // "ＭＳ 明朝" and "日本" in Shift-JIS, with a spacing array of one entry a byte.
    const QByteArray face("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9");
    const QByteArray text("\x93\xFA\x96\x7B");
    const QImage image = RenderOrFail(WmfWriter()
                                          .WindowExt(160, 60)
                                          .Font(-40, face, 128)
                                          .Select(0)
                                          .BkMode(1)
                                          .ExtTextOut(10, 10, 0, {}, text, {50, 0, 60, 0})
                                          .Bytes());

    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho")});
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(40);
    // The face named in the file isn't expected on the system, and the comparison below holds only
    // if both sides fall back to the same font. If another face were found, this check says so
    // more clearly than a difference of pixels.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IPAMincho"));
    QImage expected(160, 60, QImage::Format_ARGB32_Premultiplied);
    expected.fill(0);
    QPainter painter(&expected);
    painter.setRenderHints(QPainter::RenderHints());
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Text in a metafile is placed by its top by default, but drawText takes the baseline, so the
    // ascent is added.
    const double ascent = QFontMetricsF(font).ascent();
    painter.drawText(QPointF(10, 10 + ascent), QStringLiteral("日"));
    painter.drawText(QPointF(60, 10 + ascent), QStringLiteral("本"));
    painter.end();
    QVERIFY(!InkBox(expected).isNull());
    QCOMPARE(image, expected);
  }

  // The options are flags: 2 fills the rectangle with the background colour, 4 clips the text to
  // it, and 6 does both.
  void extTextOutRectangle_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("clipped") << 4 << true << false;
    QTest::newRow("opaque") << 2 << false << true;
    QTest::newRow("both") << 6 << true << true;
  }
  void extTextOutRectangle() {
    QFETCH(int, options);
    QFETCH(bool, clipped);
    QFETCH(bool, opaque);
    const QImage image = RenderOrFail(WmfWriter()
                                          .WindowExt(200, 60)
                                          .Font(-30, "Liberation Sans")
                                          .Select(0)
                                          .BkMode(1)
                                          .BkColor(kYellow)
                                          .ExtTextOut(10, 10, options, {5, 5, 60, 55}, "WWWWWW")
                                          .Bytes());
    bool inkBeyond = false;
    // The rectangle ends at column 60 and the row of W's is far wider. Ink beyond it can only come
    // from the text, since the filling stops at the rectangle.
    for (int y = 0; y < 60; ++y)
      for (int x = 60; x < 200; ++x) inkBeyond |= qAlpha(image.pixel(x, y)) != 0;
    QCOMPARE(inkBeyond, !clipped);
    // A point in the lower right corner of the rectangle, below the letters. The background mode
    // is transparent, so yellow here can only come from the option to fill.
    QCOMPARE(image.pixel(57, 52) == kYellow, opaque);
    QVERIFY(image.pixel(3, 3) == kNone);
  }

  void preambleDrawsAsWithout_data() {
    QTest::addColumn<QByteArray>("with");
    QTest::addColumn<QByteArray>("without");
    // Puts a preamble and a drawing into one placeable file. QRect::right() is one less than left
    // plus width, so the far corner is worked out from the width and height instead.
    const auto placed = [](QRect box, int inch, const WmfWriter& preamble, const QByteArray& drawing) {
      return WmfWriter()
          .Placeable(box.left(), box.top(), box.left() + box.width(), box.top() + box.height(), inch)
          .Junk(preamble.Records())
          .Junk(drawing)
          .Bytes();
    };
    // Sets the window and the viewport both to the box, in the box's own units. Such a mapping
    // changes nothing, so the picture must be the same as without it.
    const auto preamble = [](QRect box) {
      return WmfWriter()
          .MapMode(8)
          .WindowOrg(box.left(), box.top())
          .WindowExt(box.width(), box.height())
          .ViewportOrg(box.left(), box.top())
          .ViewportExt(box.width(), box.height());
    };
    const QRect pixels(0, 0, 200, 100), twips(0, 0, 3000, 1500), away(1000, 2000, 200, 100);
    QTest::newRow("box at the origin") << placed(pixels, 96, preamble(pixels), Drawing({0, 0}, 1))
                                       << placed(pixels, 96, {}, Drawing({0, 0}, 1));
    QTest::newRow("box in twips") << placed(twips, 1440, preamble(twips), Drawing({0, 0}, 15))
                                  << placed(twips, 1440, {}, Drawing({0, 0}, 15));
    QTest::newRow("box away from the origin") << placed(away, 96, preamble(away), Drawing({1000, 2000}, 1))
                                              << placed(away, 96, {}, Drawing({1000, 2000}, 1));
    QTest::newRow("extents only") << placed(pixels, 96,
                                            WmfWriter().MapMode(8).WindowExt(200, 100).ViewportExt(200, 100),
                                            Drawing({0, 0}, 1))
                                  << placed(pixels, 96, {}, Drawing({0, 0}, 1));
    // Half the units on a window of half the box: the viewport is the box, in its units.
    const QRect doubled(0, 0, 400, 200);
    // 400 units at 192 an inch make 200 pixels. A unit of the 200-wide window covers two units of
    // the box, so the drawing in single units must match the one written in double units without a
    // preamble.
    QTest::newRow("window of half the box")
        << placed(doubled, 192, WmfWriter().MapMode(8).WindowExt(200, 100).ViewportExt(400, 200),
                  Drawing({0, 0}, 1))
        << placed(doubled, 192, {}, Drawing({0, 0}, 2));
  }
  void preambleDrawsAsWithout() {
    QFETCH(QByteArray, with);
    QFETCH(QByteArray, without);
    const QImage expected = RenderOrFail(without);
    // The drawing reaches from column 5 to 190 of 200. Asking for ink over nine tenths of the
    // width rules out two pictures that agree because both are blank or cut off.
    QVERIFY(InkBox(expected).width() > expected.width() * 9 / 10);
    QCOMPARE(RenderOrFail(with), expected);
  }

  // The origin is the top left pixel that the drawing touches. A line five wide from -20 to 30 on
  // row 5 reaches two pixels further on each side: columns -22 to 32 and rows 3 to 7, which makes
  // 55 × 5. The rectangle is 39 × 19 without its pen and 40 × 20 with it.
  void sizesByWhatItDraws_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("filled");  // every pixel inked
    const WmfWriter red = WmfWriter().Brush(kSolid, kRed).Select(0);
    QTest::newRow("rectangle without a pen")
        << WmfWriter(red).Pen(kNullPen, 0, 0).Select(1).Rectangle(10, 10, 50, 30).Records() << QPoint(10, 10)
        << QSize(39, 19) << true;
    QTest::newRow("rectangle with a pen")
        << WmfWriter(red).Pen(kSolid, 0, kBlue).Select(1).Rectangle(10, 10, 50, 30).Records()
        << QPoint(10, 10) << QSize(40, 20) << true;
    QTest::newRow("wide line")
        << WmfWriter().Pen(kSolid, 5, kGreen).Select(0).MoveTo(-20, 5).LineTo(30, 5).Records()
        << QPoint(-22, 3) << QSize(55, 5) << false;
    QTest::newRow("bitmap")
        << WmfWriter().StretchDib(WmfWriter::Dib({{kRed, kGreen}}), 2, 1, 300, 400, 20, 10).Records()
        << QPoint(300, 400) << QSize(20, 10) << true;
    const QFontMetricsF metrics(PlainFont(30));
    // A text takes the width it advances by and the full height of its line, not just its ink,
    // each rounded up to a whole pixel.
    const QSize text(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Hello")))),
                     int(std::ceil(metrics.ascent() + metrics.descent())));
    QTest::newRow("text only")
        << WmfWriter().Font(-30, "Liberation Sans").Select(0).BkMode(1).TextOut(10, 20, "Hello").Records()
        << QPoint(10, 20) << text << false;
  }
  void sizesByWhatItDraws() {
    QFETCH(QByteArray, records);
    QFETCH(QPoint, origin);
    QFETCH(QSize, size);
    QFETCH(bool, filled);
    const QImage image = RenderOrFail(WmfWriter().Junk(records).Bytes());
    QCOMPARE(image.size(), size);
    QVERIFY(!InkBox(image).isNull());
    if (filled) QCOMPARE(InkBox(image), image.rect());
    // Drawn as the same records in a window of that box.
    const WmfWriter framed =
        WmfWriter().WindowOrg(origin.x(), origin.y()).WindowExt(size.width(), size.height());
    // Checks position as well as size: the picture sized by its drawing must equal the same
    // records in a window of exactly that origin and extent.
    QCOMPARE(image, RenderOrFail(WmfWriter(framed).Junk(records).Bytes()));
  }

  void rendersRowsAsWhole_data() {
    QTest::addColumn<QByteArray>("file");
    // The same rows are asked for with little memory and with plenty, so that the records are
    // played many times over in one case and seldom in the other. The answers must not depend on
    // it.
    QTest::addColumn<int>("playRows");  // the rows drawn in one play; 0: as many as the default holds
    for (const auto& [name, file] : Variety())
      for (const int playRows : {1, 7, 0})
        QTest::addRow("%s, %d rows a play", name, playRows) << file << playRows;
  }
  void rendersRowsAsWhole() {
    QFETCH(QByteArray, file);
    QFETCH(int, playRows);
    const QImage whole = RenderOrFail(file);
    QCOMPARE(NaturalSize(file), whole.size());
    QVERIFY(InkBox(whole).height() > whole.height() * 3 / 4);
    // A play may hold this many bytes, at four bytes a pixel. For a picture 100 wide and 7 rows a
    // play that is 2,800.
    const std::int64_t playBytes =
        playRows ? std::int64_t{4} * whole.width() * playRows : picture::metafile::kRowsBytes;
    for (const auto& [name, rows] : RowSets(whole.height())) {
      const QImage picked = RenderRows(file, rows, playBytes);
      QCOMPARE(picked.format(), whole.format());
      QCOMPARE(picked.size(), QSize(whole.width(), int(rows.size())));
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        const bool inside = row >= 0 && row < whole.height();
        // A row outside the picture has nothing to be compared with, so it gets a null image here
        // and is checked for being blank below.
        const QImage expected = inside ? whole.copy(0, row, whole.width(), 1) : QImage();
        const QImage got = picked.copy(0, int(i), whole.width(), 1);
        QVERIFY2(inside ? got == expected : InkBox(got).isNull(),
                 qPrintable(QStringLiteral("%1: row %2 differs").arg(name).arg(row)));
      }
    }
    QVERIFY(RenderRows(file, {}).isNull());
  }

  // A picture too large to draw whole is drawn a few rows at a time: every
  // side up to 65,535 pixels.
  void drawsRowsOfPicturesPastTheDecodingLimit_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");
    // Only creates and selects the brush and the pen, as slots 0 and 1. The rectangle is added by
    // each row, since it must follow these records.
    const QByteArray corner =
        WmfWriter().Brush(kSolid, kRed).Pen(kNullPen, 0, 0).Select(0).Select(1).Records();
    QTest::newRow("window 32767 × 32767")
        << WmfWriter().WindowExt(32767, 32767).Junk(corner).Rectangle(32000, 32000, 32767, 32767).Bytes()
        << QSize(32767, 32767);
    QTest::newRow("box 65,535 × 65,535") << WmfWriter()
                                                .Placeable(-32768, -32768, 32767, 32767, 96)
                                                .Junk(corner)
                                                .Rectangle(32000, 32000, 32767, 32767)
                                                .Bytes()
                                         << QSize(65535, 65535);
  }
  void drawsRowsOfPicturesPastTheDecodingLimit() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    QCOMPARE(NaturalSize(file), size);
    // Confirms that the file is past the limit for a whole drawing, without which the rows below
    // would prove nothing new.
    QVERIFY_THROWS_EXCEPTION(DecodeError, Render(file));
    const int w = size.width(), h = size.height();
    // One row at the top, one above the square, the square's last row and the blank row after it.
    // The second number in each probe below is the place in this list. For a side of 32,767 the
    // square covers 32000 to 32765, that is h - 767 to h - 2.
    const QImage rows = RenderRows(file, std::vector<int>{0, h - 801, h - 2, h - 1});
    QCOMPARE(rows.size(), QSize(w, 4));
    // The red square fills rows and columns from 767 before the last to the
    // one before it (a filled shape without a pen is a pixel smaller).
    CheckProbes(rows, {{{0, 0}, kNone},
                       {{w - 2, 0}, kNone},
                       {{w - 2, 1}, kNone},
                       {{w - 768, 2}, kNone},
                       {{w - 767, 2}, kRed},
                       {{w - 2, 2}, kRed},
                       {{w - 1, 2}, kNone},
                       {{w - 2, 3}, kNone}});
    // The preview has to work without the whole picture, which could not be drawn at this size.
    QCOMPARE(RenderPreview(file, QSize(100, 100)).size(), QSize(100, 100));
  }

  // The preview is the records played afresh at the box's size: a placeable
  // file previewed at a box of another size is what the file gives whose
  // box is that size (its inch changed), whether larger or smaller.
  void previewIsDrawnAtTheBoxSize_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QByteArray>("drawnAtTheBox");
    // 3000 × 1500 units at 1440 an inch: 200 × 100 pixels.
    const auto drawing = [](int inch) {
      return WmfWriter().Placeable(0, 0, 3000, 1500, inch).Junk(Drawing({0, 0}, 15)).Bytes();
    };
    QTest::newRow("twice the picture") << drawing(1440) << QSize(400, 200) << drawing(720);
    QTest::newRow("five times the picture") << drawing(1440) << QSize(1000, 500) << drawing(288);
    QTest::newRow("half the picture") << drawing(1440) << QSize(100, 50) << drawing(2880);
  }
  void previewIsDrawnAtTheBoxSize() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, box);
    QFETCH(QByteArray, drawnAtTheBox);
    const QImage preview = RenderPreview(file, box);
    QCOMPARE(preview.size(), box);
    QCOMPARE(preview, RenderOrFail(drawnAtTheBox));
    // A box without area has no preview; a null image comes back and nothing is thrown.
    QVERIFY(RenderPreview(file, QSize(0, 10)).isNull());
  }

  // A small drawing (office drawings and equations are 30 pixels wide) is
  // shown sharp in a larger box: a line one unit wide is a band of the
  // line's own colour a few pixels thick, nothing blurred around it.
  void thinLineStaysSharpInThePreview() {
    const QByteArray file =
        WmfWriter().WindowExt(30, 20).Pen(kSolid, 1, kBlue).Select(0).MoveTo(0, 10).LineTo(30, 10).Bytes();
    const QImage preview = RenderPreview(file, QSize(165, 110));
    std::set<int> lineRows;
    for (int y = 0; y < preview.height(); ++y)
      for (int x = 0; x < preview.width(); ++x) {
        // Admits the pure colour or nothing. A preview made by enlarging the small picture with
        // smoothing would leave mixed colours along the line.
        const QRgb p = preview.pixel(x, y);
        QVERIFY2(p == kBlue || qAlpha(p) == 0,
                 qPrintable(QStringLiteral("(%1,%2) is %3").arg(x).arg(y).arg(p, 8, 16)));
        if (p == kBlue && x == 80) lineRows.insert(y);
      }
    // One unit is 5.5 pixels: the pen is 6 pixels wide, around row 55.
    QCOMPARE(int(lineRows.size()), 6);
    // Six rows whose first and last are 5 apart have no gap between them, so the line is one solid
    // band. One column in the middle, 80, stands for the whole line.
    QCOMPARE(*lineRows.rbegin() - *lineRows.begin(), 5);
    QVERIFY(*lineRows.begin() >= 51 && *lineRows.rbegin() <= 58);
  }

  // A large picture's preview shows what the whole picture smoothed down does.
  void previewOfALargePictureShowsThePicture() {
    const QByteArray file = WmfWriter().WindowExt(2600, 1500).Junk(Drawing({0, 0}, 13)).Bytes();
    const QSize box(170, 115);
    const QImage preview = RenderPreview(file, box);
    QCOMPARE(preview.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage smoothed = RenderOrFail(file)
                                .scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Only the mean is held to a limit. The largest difference is reported and not judged, because
    // single pixels on an edge can differ fully when one image is smoothed and the other drawn at
    // its final size.
    const auto [mean, most] = Difference(preview, smoothed);
    qInfo("difference from the whole picture smoothed: mean %.2f, most %d (of 255)", mean, most);
    QVERIFY2(mean < 10, qPrintable(QString::number(mean)));
  }

  // Files whose records ask for far more work than their pictures need are
  // refused, each charged what its work really costs before it is done: a
  // font made (the system's font matching), the edges of a fill crossing
  // rows, a wide pen's outline, the pixels along thin and dashed lines.
  void refusesWorkPastTheBudget_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("2,100 fonts of faces no system has") << hostile::ManyFonts(2100);
    QTest::newRow("a wide pen over 8,000 rows' length of zigzag") << hostile::ThickPens(1, 8000, 40);
    test::WmfWriter thin;
    thin.WindowExt(256, 16384).Pen(kSolid, 0, kBlue).Select(0);
    QTest::newRow("a thin pen over 65,535 points of zigzag") << hostile::Zigzags(thin, 1, 65535).Bytes();
    test::WmfWriter dashed;
    dashed.WindowExt(256, 16384).Pen(1, 0, kBlue).Select(0);
    QTest::newRow("a dashed pen over 35,000 points of zigzag") << hostile::Zigzags(dashed, 1, 35000).Bytes();
    // The points alternate between the first and the last row, so each edge crosses all 16,384
    // rows: about 131 million crossings from 8,000 points, while the record itself is small.
    std::vector<QPoint> zigzag;
    for (int i = 0; i < 8000; ++i) zigzag.emplace_back(i % 256, i % 2 ? 16383 : 0);
    QTest::newRow("a fill of 8,000 edges across every row")
        << WmfWriter().WindowExt(256, 16384).Brush(kSolid, kRed).Select(0).Polygon(zigzag).Bytes();
  }
  void refusesWorkPastTheBudget() {
    QFETCH(QByteArray, file);
    const QString tooCostly =
        QStringLiteral("メタファイルの描画に時間がかかりすぎます（記録や描く量が多すぎます）。");
    // Both ways of drawing must refuse the file. Asking for just three rows doesn't make the
    // records cheaper to go through, so a pick of rows is charged as well. Each call has its own
    // try block, so the first refusal doesn't skip the second.
    for (const auto& draw :
         std::vector<std::function<void()>>{[&] { Render(file); },
                                            [&] {
                                              RenderRows(file, std::vector<int>{0, 5000, 16383});
                                            }}) {
      try {
        draw();
        QFAIL("no DecodeError");
      } catch (const DecodeError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), tooCostly);
      }
    }
  }

  // A font made again costs what drawing text costs, not a matching: a page
  // of text in two fonts, over and over, is drawn.
  void fontsMadeAgainAreNotChargedAgain() {
    WmfWriter w;
    w.WindowExt(1000, 1000).Font(-12, "NoSuchFace", 128).Font(-14, "Liberation Serif").BkMode(1);
    // The two fonts are slots 0 and 1, since there is no canvas pen here, and selecting them in
    // turn changes the font before each of the 5,000 texts. That is more than twice the number of
    // fonts refused above, but with two faces in place of 2,100.
    for (int i = 0; i < 5000; ++i) w.Select(i % 2).TextOut(i * 37 % 980, i * 53 % 990, "\x82\xa0\x82\xa2");
    QVERIFY(!InkBox(RenderOrFail(w.Bytes())).isNull());
  }

  // A file is read by position as its records are played, a stretch at a
  // time: it draws exactly as its bytes in memory do, records across the
  // stretches' edges and a long record no drawing reads among them.
  void drawsAFileAsItsBytes_data() {
    QTest::addColumn<QByteArray>("file");
    for (const auto& [name, file] : Variety()) QTest::newRow(name) << file;
  }
  void drawsAFileAsItsBytes() {
    QFETCH(QByteArray, file);
    // A record no drawing reads, so long that the first record after it
    // begins 10 bytes before the end of the first stretch read (256 KiB).
    const qsizetype header = file.startsWith("\xD7\xCD\xC6\x9A") ? 40 : 18;
    // The 6 bytes are the long record's own length and function. For a plain file this gives
    // 262,110 bytes of filling, and 18 + 6 + 262,110 is 262,134, which is 10 short of 262,144. The
    // number is even in both cases, as it must be for a length counted in 16-bit words.
    const qsizetype skipped = (256 << 10) - header - 6 - 10;
    QByteArray escape;
    WmfWriter::AppendU32(escape, quint32(3 + skipped / 2));
    WmfWriter::AppendU16(escape, 0x0626);
    escape.append(QByteArray(skipped, '\x11'));
    const QByteArray padded = file.left(header) + escape + file.mid(header);
    QTemporaryDir dir;
    QFile out(dir.filePath("drawing.wmf"));
    // The file is read back through its descriptor, so what was written must be flushed out of
    // QFile's buffer first.
    QVERIFY(out.open(QIODevice::ReadWrite) && out.write(padded) == padded.size() && out.flush());
    // Takes the open file's descriptor and its size at this moment, so `out` has to stay open as
    // long as `bytes` is in use.
    const Bytes bytes(out.handle(), out.size());
    const QImage whole = RenderOrFail(file);
    QCOMPARE(Render(bytes), whole);
    QCOMPARE(NaturalSize(bytes), whole.size());
    QCOMPARE(RenderRows(bytes, std::vector<int>{0, whole.height() / 2}),
             RenderRows(file, std::vector<int>{0, whole.height() / 2}));
    QCOMPARE(RenderPreview(bytes, QSize(50, 40)), RenderPreview(file, QSize(50, 40)));
    // Cut short after it was opened, it is refused, not read past its end.
    QVERIFY(out.resize(header + escape.size() + 100));
    QVERIFY_THROWS_EXCEPTION(DecodeError, Render(bytes));
  }

  // A pick of a file of 400 MiB whose records no drawing reads shows its
  // drawing and reads none of them: within 128 MiB of memory more than it
  // held before the pick (a child process under that limit picks it).
  void picksAFileFarLargerThanItsDrawing() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("long.wmf").toStdString();
    QVERIFY(hostile::WriteLongEscape(path, std::int64_t{400} << 20));
    // Measured before the fork, so that the child's limit is what the process already holds plus
    // an allowance. A result of -1 would mean that the figure couldn't be read, hence the check.
    const long data = StatusKiB("VmData");
    QVERIFY(data > 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // Both the soft and the hard limit, in bytes: the figure in KiB plus 128 × 1,024 KiB, times
      // 1,024. It is set in the child, so the rest of the tests run without it.
      const rlimit limit{rlim_t(data + (128 << 10)) * 1024, rlim_t(data + (128 << 10)) * 1024};
      // The child reports through its exit code: 0 for success, 1 for a refusal by the loader, 2
      // for wrong pixels, 3 if the limit couldn't be set.
      int status = ::setrlimit(RLIMIT_DATA, &limit) == 0 ? 0 : 3;
      try {
        const picture::Picture p = picture::LoadPicture(path);
        const QImage preview = p.Preview(QSize(30, 20));
        // The single row asked for is row 0 of the image that comes back, so column 150 of picture
        // row 100 is read at 150,0.
        const QImage rows = p.Rows({100}).Held();
        if (status == 0 && (preview.pixel(15, 10) != kRed || rows.pixel(150, 0) != kRed)) status = 2;
      } catch (const core::Error&) {
        status = 1;
      }
      ::_exit(status);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child stopped by a signal has no exit code, so this comes before the code is read.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  void definesEveryBitmapPixel_data() {
    QTest::addColumn<QByteArray>("dib");
    QTest::addColumn<Probes>("probes");  // on a yellow canvas, the 4 × 2 bitmap drawn to 0, 0, 40, 20
    // Bottom row: two red pixels, end of line; top row: skip two, one red, end of bitmap.
    const QByteArray runs("\x02\x01\x00\x00\x00\x02\x02\x00\x01\x01\x00\x01", 12);
    // Each bitmap pixel is drawn as 10 × 10, so y = 15 is the bottom row and y = 5 the top one.
    // Pixels that the runs skip must leave the canvas's yellow in place, and not be painted with
    // colour 0, which is black.
    QTest::newRow("run-length skips")
        << WmfWriter::RawDib(4, 2, 8, 1, {}, {kBlack, kRed}, runs)
        << Probes{{{5, 15}, kRed},   {{15, 15}, kRed}, {{25, 15}, kYellow}, {{35, 15}, kYellow},
                  {{5, 5}, kYellow}, {{25, 5}, kRed},  {{35, 5}, kYellow}};
    // A negative height means that the first row of the data is the top one, so the same runs
    // appear with the rows exchanged.
    QTest::newRow("run-length, top-down")
        << WmfWriter::RawDib(4, -2, 8, 1, {}, {kBlack, kRed}, runs)
        << Probes{{{5, 5}, kRed},     {{15, 5}, kRed},  {{25, 5}, kYellow}, {{35, 5}, kYellow},
                  {{5, 15}, kYellow}, {{25, 15}, kRed}, {{35, 15}, kYellow}};
    // Keeps only the first run of two red pixels. Data that ends early isn't an error: what was
    // read is drawn, and the rest shows the canvas.
    QTest::newRow("run-length cut") << WmfWriter::RawDib(4, 2, 8, 1, {}, {kBlack, kRed}, runs.left(2))
                                    << Probes{{{5, 15}, kRed}, {{25, 15}, kYellow}, {{5, 5}, kYellow}};
    // With four bits a pixel a run alternates between the two halves of its second byte: three
    // pixels of 0x12 are colours 1, 2 and 1, so red, blue and red.
    QTest::newRow("run-length of four bits")
        << WmfWriter::RawDib(4, 2, 4, 2, {}, {kBlack, kRed, kBlue}, QByteArray("\x03\x12\x00\x01", 4))
        << Probes{
               {{5, 15}, kRed}, {{15, 15}, kBlue}, {{25, 15}, kRed}, {{35, 15}, kYellow}, {{5, 5}, kYellow}};
    // Colour 5 of a table with one entry is black, in contrast to pixels the data leaves out,
    // which stay as the canvas was.
    QTest::newRow("index past the palette") << WmfWriter::RawDib(4, 2, 8, 0, {}, {kRed}, QByteArray(8, 5))
                                            << Probes{{{5, 5}, kBlack}, {{35, 15}, kBlack}};
    const QByteArray quarters =
        WmfWriter::Dib({{kRed, kRed, kGreen, kGreen}, {kBlue, kBlue, kWhite, kWhite}});
    // A row of four pixels takes 12 bytes and the bottom row is stored first, so cutting 12 bytes
    // removes just the top row.
    QTest::newRow("cut after its bottom row")
        << quarters.left(quarters.size() - 12)
        << Probes{{{5, 15}, kBlue}, {{35, 15}, kWhite}, {{5, 5}, kYellow}};
    QByteArray masks;
    for (quint32 m : {0xF800u, 0x07E0u, 0x001Fu}) WmfWriter::AppendU32(masks, m);
    QTest::newRow("16 bits, 5-6-5") << WmfWriter::RawDib(4, 2, 16, 3, masks, {}, QByteArray(16, char(0xFF)))
                                    << Probes{{{20, 10}, kWhite}};
    QTest::newRow("16 bits, 5-5-5") << WmfWriter::RawDib(4, 2, 16, 0, {}, {},
                                                         QByteArray("\xFF\x7F", 2).repeated(8))
                                    << Probes{{{20, 10}, kWhite}};
    // Bit fields whose masks are all zero would give no colour at all. They are read as the plain
    // 16-bit layout, so 0x7FFF is white as in the row before.
    QTest::newRow("16 bits, empty bit fields are 5-5-5")
        << WmfWriter::RawDib(4, 2, 16, 3, QByteArray(12, 0), {}, QByteArray("\xFF\x7F", 2).repeated(8))
        << Probes{{{20, 10}, kWhite}};
    // 0x1B is 00 01 10 11 in binary, so the bottom row runs through the four colours in order, and
    // 0xE4 runs through them backwards for the top row. Each row is filled up to four bytes.
    QTest::newRow("2 bits") << WmfWriter::RawDib(4, 2, 2, 0, {}, {kBlack, kRed, kBlue, kWhite},
                                                 QByteArray("\x1B\0\0\0\xE4\0\0\0", 8))
                            << Probes{{{5, 15}, kBlack},  {{15, 15}, kRed}, {{25, 15}, kBlue},
                                      {{35, 15}, kWhite}, {{5, 5}, kWhite}, {{35, 5}, kBlack}};
    QByteArray alphaMasks;
    for (quint32 m : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) WmfWriter::AppendU32(alphaMasks, m);
    // Raster operations know no alpha: a transparent pixel of the bits is drawn as its colour.
    QTest::newRow("32 bits, alpha bit fields")
        << WmfWriter::RawDib(4, 2, 32, 6, alphaMasks, {}, QByteArray("\x00\x00\xFF\x00", 4).repeated(8))
        << Probes{{{20, 10}, kRed}};
  }
  void definesEveryBitmapPixel() {
    QFETCH(QByteArray, dib);
    QFETCH(Probes, probes);
    QByteArray params;
    WmfWriter::AppendU32(params, 0x00CC0020);
    // Usage, source height 2 and width 4, source y and x, then target height 20, width 40, y and
    // x. The record is written by hand so that bitmaps with odd headers or cut data can be passed
    // unchanged.
    for (int v : {0, 2, 4, 0, 0, 20, 40, 0, 0}) WmfWriter::AppendU16(params, quint16(v));
    const QByteArray file =
        Canvas().Brush(kSolid, kYellow).Select(1).Rectangle(0, 0, 100, 100).Raw(0x0F43, params + dib).Bytes();
    const QImage image = RenderOrFail(file);
    CheckProbes(image, probes);
    // Drawn a second time, the file must give the same image. A pixel that took its value from
    // memory nobody had set could pass the probes and still differ here.
    QCOMPARE(RenderOrFail(file), image);
  }
};

// Supplies main() and the application object that Qt needs before fonts can be used. The include
// after it brings in the moc output for the class above, which is needed because a Q_OBJECT class
// is defined in a source file.
QTEST_MAIN(TestMetafile)
#include "test_metafile.moc"
