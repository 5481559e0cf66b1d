// GIFs: the first picture on its logical screen, every pixel defined and
// the same on every pick, written here byte by byte: pictures smaller than
// the screen, interlaced, with a transparent colour or a short colour table,
// LZW strings of every kind, odd code sizes, cut short, broken or without
// their end code, and the files refused.
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "common/testing.h"
#include "core/error.h"
#include "picture/gif/gif.h"
#include "picture/picture.h"

// The fixtures name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

std::vector<QRgb> Colours(int n) {
  std::vector<QRgb> c;
  for (int i = 0; i < n; ++i) c.push_back(qRgb(i * 37 % 256, 255 - i * 11 % 256, i * 91 % 256));
  return c;
}

// A GIF of one picture (or more: `frames` copies of it). Pixel indexes are
// given in the order they are stored (interlaced pictures by passes) and
// written as literal codes, or compressed into the strings of the LZW table.
struct Gif {
  int screenWidth = 0, screenHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<QRgb> global = Colours(16);
  std::vector<QRgb> local;  // a local table when not empty
  int transparent = -1;
  bool interlaced = false;
  std::vector<int> indexes;
  int codeSize = 8;
  bool compress = false;      // strings, not only literals
  bool clearWhenFull = true;  // else the full table is kept (a deferred clear)
  int brokenAt = -1;          // a code past the table's next string before this index
  int subBlock = 255;         // bytes per data sub-block
  bool endCode = true;
  bool terminated = true;  // the data's empty sub-block and the trailer
  int frames = 1;

  // The LZW codes of `indexes`, packed: a code size of 0 is taken as 1, the
  // codes start one bit wider and never pass 12 bits; a size of 12 leaves
  // only literals.
  QByteArray Codes() const {
    const int root = std::max(codeSize, 1), clear = 1 << root, end = clear + 1;
    const int firstWidth = std::min(root + 1, 12);
    int width = firstWidth, next = clear + 2;
    QByteArray codes;
    std::uint32_t acc = 0;
    int filled = 0;
    auto code = [&](int c) {
      acc |= std::uint32_t(c) << filled;
      for (filled += width; filled >= 8; filled -= 8, acc >>= 8) codes.append(char(acc & 0xFF));
    };
    if (clear < 4096) code(clear);
    if (!compress) {
      // The reader adds a string for every literal after the first, and
      // widens the codes as soon as the next string would not fit them.
      for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (int(i) == brokenAt) code(next + 1);
        code(indexes[i]);
        if (i > 0 && next < 4096) ++next;
        if (next >= 1 << width && width < 12) ++width;
      }
    } else if (!indexes.empty()) {
      // The writer is a string ahead of the reader: it widens one later.
      std::map<std::pair<int, int>, int> strings;
      int string = indexes[0];
      for (std::size_t i = 1; i < indexes.size(); ++i) {
        const auto found = strings.find({string, indexes[i]});
        if (found != strings.end()) {
          string = found->second;
          continue;
        }
        code(string);
        if (next < 4096) {
          strings[{string, indexes[i]}] = next;
          if (++next > 1 << width && width < 12) ++width;
        } else if (clearWhenFull) {
          code(clear);
          strings.clear();
          width = firstWidth, next = clear + 2;
        }
        string = indexes[i];
      }
      code(string);
    }
    if (endCode && end < 4096) code(end);
    if (filled) codes.append(char(acc & 0xFF));
    return codes;
  }

  static void Table(QByteArray& out, const std::vector<QRgb>& table) {
    int bits = 1;
    while ((1 << bits) < int(table.size())) ++bits;
    for (int i = 0; i < 1 << bits; ++i) {
      const QRgb c = i < int(table.size()) ? table[std::size_t(i)] : 0;
      out.append(char(qRed(c)));
      out.append(char(qGreen(c)));
      out.append(char(qBlue(c)));
    }
  }
  static int TableFlags(const std::vector<QRgb>& table) {
    int bits = 1;
    while ((1 << bits) < int(table.size())) ++bits;
    return 0x80 | (bits - 1);
  }

  QByteArray Build() const {
    QByteArray out("GIF89a");
    testing::PutLittleEndian(out, std::uint32_t(screenWidth), 2);
    testing::PutLittleEndian(out, std::uint32_t(screenHeight), 2);
    out.append(char(global.empty() ? 0 : TableFlags(global) | 0x70));
    out.append('\0');
    out.append('\0');
    if (!global.empty()) Table(out, global);
    for (int f = 0; f < frames; ++f) {
      out.append("\x21\xF9\x04", 3);
      out.append(char(transparent >= 0 ? 1 : 0));
      testing::PutLittleEndian(out, std::uint32_t(10), 2);
      out.append(char(transparent >= 0 ? transparent : 0));
      out.append('\0');
      out.append(char(0x2C));
      testing::PutLittleEndian(out, std::uint32_t(left), 2);
      testing::PutLittleEndian(out, std::uint32_t(top), 2);
      testing::PutLittleEndian(out, std::uint32_t(width), 2);
      testing::PutLittleEndian(out, std::uint32_t(height), 2);
      out.append(char((local.empty() ? 0 : TableFlags(local)) | (interlaced ? 0x40 : 0)));
      if (!local.empty()) Table(out, local);
      out.append(char(codeSize));
      const QByteArray codes = Codes();
      for (qsizetype at = 0; at < codes.size(); at += subBlock) {
        const qsizetype n = std::min<qsizetype>(subBlock, codes.size() - at);
        out.append(char(n));
        out.append(codes.mid(at, n));
      }
      if (terminated) out.append('\0');
    }
    if (terminated) out.append(char(0x3B));
    return out;
  }
};

QRgb Colour(const std::vector<QRgb>& table, int index, int transparent) {
  if (index == transparent) return 0;
  return index < int(table.size()) ? table[std::size_t(index)] : qRgb(0, 0, 0);
}

std::vector<int> Indexes(int n, int modulo) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back((i * 7 + i / 5) % modulo);
  return v;
}

// Indexes that repeat, in runs and in patterns, so that their LZW strings
// grow long, cross rows and refer to themselves, with noise from `seed`
// that keeps new strings coming.
std::vector<int> Strings(int n, int modulo, std::uint32_t seed) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i / 11 % 4 == 0)
      v.push_back(5 % modulo);
    else if (seed >> 29 == 0)
      v.push_back(int(seed >> 16) % modulo);
    else
      v.push_back((i * 3 + i / 7) % modulo);
  }
  return v;
}

}  // namespace

class TestGif : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  picture::Picture Load(const QString& name, const QByteArray& bytes) {
    return testing::LoadBytes(dir, name, bytes);
  }

  // The same file picked again after a busy picture of the same size has
  // been decoded: the same bytes.
  void CheckSameOnSecondPick(const QByteArray& file, const QImage& first) {
    QCoreApplication::processEvents();
    Gif noise{.screenWidth = first.width(),
              .screenHeight = first.height(),
              .width = first.width(),
              .height = first.height(),
              .indexes = Indexes(first.width() * first.height(), 16)};
    Load("noise.gif", noise.Build());
    QCoreApplication::processEvents();
    QVERIFY(testing::SamePixels(Load("g.gif", file).Image(), first));
    QCoreApplication::processEvents();
  }

 private slots:
  void initTestCase() { QVERIFY(dir.isValid()); }

  void firstPictureOnItsScreen_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");

    auto add = [](const char* name, const Gif& g) {
      // The expected screen: transparent, the picture's pixels on it.
      const int screenWidth = g.screenWidth ? g.screenWidth : g.left + g.width;
      const int screenHeight = g.screenHeight ? g.screenHeight : g.top + g.height;
      QImage screen(screenWidth, screenHeight, QImage::Format_ARGB32);
      screen.fill(0);
      std::vector<int> rows;
      if (g.interlaced) {
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
          for (int y = start[pass]; y < g.height; y += step[pass]) rows.push_back(y);
      } else {
        for (int y = 0; y < g.height; ++y) rows.push_back(y);
      }
      const std::vector<QRgb>& table = g.local.empty() ? g.global : g.local;
      // A broken code ends the picture after the last whole row before it.
      const std::size_t shown =
          g.brokenAt < 0 ? g.indexes.size() : std::size_t(g.brokenAt / g.width * g.width);
      for (std::size_t i = 0; i < shown; ++i) {
        const int x = g.left + int(i) % g.width, y = g.top + rows[i / std::size_t(g.width)];
        if (x < screenWidth && y < screenHeight)
          screen.setPixel(x, y, Colour(table, g.indexes[i], g.transparent));
      }
      QTest::newRow(name) << g.Build() << screen;
    };
    add("covers its screen",
        {.screenWidth = 7, .screenHeight = 5, .width = 7, .height = 5, .indexes = Indexes(35, 16)});
    add("smaller than its screen", {.screenWidth = 9,
                                    .screenHeight = 6,
                                    .left = 2,
                                    .top = 3,
                                    .width = 4,
                                    .height = 2,
                                    .indexes = Indexes(8, 16)});
    add("passing its screen's edge", {.screenWidth = 4,
                                      .screenHeight = 3,
                                      .left = 2,
                                      .top = 1,
                                      .width = 4,
                                      .height = 4,
                                      .indexes = Indexes(16, 16)});
    add("screen of no size: the picture's",
        {.screenWidth = 0, .screenHeight = 0, .width = 3, .height = 2, .indexes = Indexes(6, 16)});
    {
      Gif g{.screenWidth = 3, .screenHeight = 11, .width = 3, .height = 11, .interlaced = true};
      for (int y : {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9})
        for (int x = 0; x < 3; ++x) g.indexes.push_back((y + x) % 16);
      add("interlaced", g);
    }
    add("transparent colour", {.screenWidth = 5,
                               .screenHeight = 4,
                               .width = 5,
                               .height = 4,
                               .transparent = 3,
                               .indexes = Indexes(20, 8)});
    add("local table of 4, indexes past it black", {.screenWidth = 6,
                                                    .screenHeight = 2,
                                                    .width = 6,
                                                    .height = 2,
                                                    .local = Colours(4),
                                                    .indexes = Indexes(12, 7)});
    add("no colour table at all: black",
        {.screenWidth = 3, .screenHeight = 1, .width = 3, .height = 1, .global = {}, .indexes = {0, 1, 2}});
    add("no end code", {.screenWidth = 5,
                        .screenHeight = 3,
                        .width = 5,
                        .height = 3,
                        .indexes = Indexes(15, 16),
                        .endCode = false});
    add("strings across rows", {.screenWidth = 61,
                                .screenHeight = 37,
                                .width = 61,
                                .height = 37,
                                .indexes = Strings(61 * 37, 16, 1),
                                .compress = true});
    add("strings, interlaced", {.screenWidth = 45,
                                .screenHeight = 29,
                                .width = 45,
                                .height = 29,
                                .interlaced = true,
                                .indexes = Strings(45 * 29, 16, 2),
                                .compress = true});
    add("strings of code size 2", {.screenWidth = 50,
                                   .screenHeight = 40,
                                   .width = 50,
                                   .height = 40,
                                   .indexes = Strings(50 * 40, 4, 3),
                                   .codeSize = 2,
                                   .compress = true});
    add("strings, the full table cleared", {.screenWidth = 200,
                                            .screenHeight = 150,
                                            .width = 200,
                                            .height = 150,
                                            .global = Colours(256),
                                            .indexes = Strings(200 * 150, 256, 4),
                                            .compress = true});
    add("strings, the full table kept", {.screenWidth = 200,
                                         .screenHeight = 150,
                                         .width = 200,
                                         .height = 150,
                                         .global = Colours(256),
                                         .indexes = Strings(200 * 150, 256, 5),
                                         .compress = true,
                                         .clearWhenFull = false});
    add("a code past the table ends the picture", {.screenWidth = 7,
                                                   .screenHeight = 5,
                                                   .width = 7,
                                                   .height = 5,
                                                   .indexes = Indexes(35, 16),
                                                   .brokenAt = 17});
    // Odd minimum code sizes: what the codes hold, read as described in
    // the reader.
    add("code size 0, read as 1", {.screenWidth = 4,
                                   .screenHeight = 4,
                                   .width = 4,
                                   .height = 4,
                                   .indexes = Indexes(16, 2),
                                   .codeSize = 0});
    add("code size 1", {.screenWidth = 4,
                        .screenHeight = 4,
                        .width = 4,
                        .height = 4,
                        .indexes = Strings(16, 2, 6),
                        .codeSize = 1,
                        .compress = true});
    {
      std::vector<int> wide = Indexes(16, 16);
      wide[3] = 300, wide[9] = 2047;  // literals past the colour table: black
      add("code size 11",
          {.screenWidth = 4, .screenHeight = 4, .width = 4, .height = 4, .indexes = wide, .codeSize = 11});
      wide[12] = 4095;
      add("code size 12: literals only",
          {.screenWidth = 4, .screenHeight = 4, .width = 4, .height = 4, .indexes = wide, .codeSize = 12});
    }
    add("animated: the first frame", {.screenWidth = 5,
                                      .screenHeight = 3,
                                      .left = 1,
                                      .width = 3,
                                      .height = 3,
                                      .indexes = Indexes(9, 16),
                                      .frames = 3});
  }
  void firstPictureOnItsScreen() {
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    const picture::Picture p = Load("g.gif", file);
    QCOMPARE(p.Width(), expected.width());
    QCOMPARE(p.Height(), expected.height());
    bool opaque = true;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x) {
        opaque = opaque && qAlpha(expected.pixel(x, y)) == 255;
        QVERIFY2(p.Image().pixel(x, y) == expected.pixel(x, y),
                 qPrintable(QString("(%1, %2): %3, not %4")
                                .arg(x)
                                .arg(y)
                                .arg(p.Image().pixel(x, y), 8, 16, QChar('0'))
                                .arg(expected.pixel(x, y), 8, 16, QChar('0'))));
      }
    QCOMPARE(p.Image().format(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    CheckSameOnSecondPick(file, p.Image().copy());
    // A pick's one pass, which writes only the rows it keeps, gives them
    // and the preview as the whole decode does.
    const QString differs =
        testing::PickDiffers(expected, [&](const auto& rows, const auto& previewRows, const auto& columns) {
          core::Input in(reinterpret_cast<const std::uint8_t*>(file.constData()), file.size());
          return picture::gif::DecodePick(in, rows, previewRows, columns);
        });
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
  }

  void cutShortShowsItsWholeRows_data() {
    QTest::addColumn<int>("keep");  // bytes of the file kept
    const QByteArray whole = Gif{.screenWidth = 6,
                                 .screenHeight = 6,
                                 .width = 6,
                                 .height = 6,
                                 .indexes = Indexes(36, 16),
                                 .subBlock = 4}
                                 .Build();
    for (int cut : {30, 10, 3})
      QTest::newRow(qPrintable(QString("%1 bytes off").arg(cut))) << int(whole.size() - cut);
    QTest::newRow("only the trailer off") << int(whole.size() - 1);
    QTest::newRow("terminator and trailer off") << int(whole.size() - 2);
  }
  void cutShortShowsItsWholeRows() {
    QFETCH(int, keep);
    const Gif g{.screenWidth = 6,
                .screenHeight = 6,
                .width = 6,
                .height = 6,
                .indexes = Indexes(36, 16),
                .subBlock = 4};
    const QByteArray file = g.Build().left(keep);
    const picture::Picture p = Load("g.gif", file);
    const QImage& image = p.Image();
    // Rows are whole or transparent, the whole ones first; the last row
    // of a file cut right after its data may lack its last pixel.
    int whole = 0;
    for (int y = 0; y < 6; ++y) {
      int exact = 0, clear = 0;
      for (int x = 0; x < 6; ++x) {
        exact += image.pixel(x, y) == Colour(g.global, g.indexes[std::size_t(y * 6 + x)], -1);
        clear += image.pixel(x, y) == 0;
      }
      if (exact == 6 || (y == 5 && exact == 5 && image.pixel(5, 5) == 0)) {
        QCOMPARE(whole, y);
        ++whole;
      } else {
        QCOMPARE(clear, 6);
      }
    }
    QVERIFY(whole > 0);
    if (keep < g.Build().size() - 2) QVERIFY(whole < 6);
    CheckSameOnSecondPick(file, image.copy());
  }

  // The largest screen and the largest picture a GIF can hold are read as a
  // pick reads them (some rows, a preview), though neither could be decoded
  // whole: what the file does not draw is transparent.
  void largestSizesPick() {
    const picture::Picture screen = Load(
        "screen.gif",
        Gif{.screenWidth = 65535, .screenHeight = 65535, .width = 1, .height = 1, .indexes = {1}}.Build());
    QCOMPARE(QSize(screen.Width(), screen.Height()), QSize(65535, 65535));
    const picture::Picture rows = screen.Rows({0, 40000, 65534});
    QCOMPARE(rows.Held().pixel(0, 0), Colours(16)[1]);
    QCOMPARE(rows.Held().pixel(1, 0), 0u);
    QCOMPARE(rows.Held().pixel(65534, 2), 0u);
    QVERIFY(!screen.Preview(QSize(170, 115)).isNull());

    // A picture past its screen's edges keeps to the screen: two whole rows
    // of it show, and the rest of the screen is transparent.
    const std::vector<int> indexes = Indexes(2 * 65535, 16);
    const picture::Picture wide =
        Load("wide.gif",
             Gif{.screenWidth = 16, .screenHeight = 16, .width = 65535, .height = 65535, .indexes = indexes}
                 .Build());
    QCOMPARE(QSize(wide.Width(), wide.Height()), QSize(16, 16));
    QCOMPARE(wide.Image().pixel(3, 0), Colours(16)[std::size_t(indexes[3])]);
    QCOMPARE(wide.Image().pixel(3, 1), Colours(16)[std::size_t(indexes[65535 + 3])]);
    QCOMPARE(wide.Image().pixel(3, 2), 0u);
  }

  void refused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");
    const QByteArray small =
        Gif{.screenWidth = 4, .screenHeight = 4, .width = 4, .height = 4, .indexes = Indexes(16, 16)}.Build();
    QTest::newRow("cut in the header") << small.left(9) << "切れて";
    QTest::newRow("cut in the colour table") << small.left(30) << "切れて";
    QTest::newRow("no picture") << small.left(13 + 48) + "\x3B"
                                << "画像がありません";
    QTest::newRow("a picture of no size")
        << Gif{.screenWidth = 16, .screenHeight = 16, .width = 0, .height = 4, .indexes = {}}.Build() << "0";
    QTest::newRow("code size past 12")
        << Gif{.screenWidth = 4, .screenHeight = 4, .width = 4, .height = 4, .indexes = {}, .codeSize = 13}
               .Build()
        << "壊れ";
  }
  void refused() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    try {
      Load("bad.gif", file);
      QFAIL("no error");
    } catch (const core::Error& e) {
      QVERIFY2(QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
    }
  }
};

QTEST_MAIN(TestGif)
#include "test_gif.moc"
