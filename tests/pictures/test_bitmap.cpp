// Bitmaps: every header, depth, palette, row order, run-length and bit-field
// variant written here byte by byte and read back through LoadPicture, pixel
// by pixel; the pixels a file leaves undefined; and the files refused.
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>

#include "common/testing.h"
#include "core/error.h"
#include "picture/bmp/bmp.h"
#include "picture/picture.h"
#include "picture/surface.h"

// The fixtures name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using testing::PutLittleEndian;

namespace {

// A bitmap file. Masks go into the header when it is 52 bytes or more, after
// it otherwise; palette entries are 3 bytes after a 12-byte header, 4 after
// any other.
struct Bitmap {
  // Picks the layout Build() writes: 12 gives the short form with 16-bit sizes, any other value
  // the long form cut or zero-filled to that many bytes.
  int header = 40;
  int width = 0, height = 0;  // a negative height stores the rows top-down
  // The run-length fixtures for 8 bits rely on this default and name only their compression.
  int bits = 8;
  std::uint32_t compression = 0;
  // Goes into the header as it stands and is not taken from palette.size(), so a fixture can
  // declare 0 and still store ten entries. The 12-byte header has no such field and drops it.
  std::uint32_t colours = 0;
  std::vector<QRgb> palette;
  // In the order red, green, blue and, if present, alpha, the order Fields() reads them in.
  std::vector<std::uint32_t> masks;
  QByteArray data;

  // Joins four parts: the 14-byte file header, the info header, whatever stands between it and the
  // pixels, and `data` untouched. Nothing is checked for consistency, which is what lets the
  // refused files be built the same way.
  QByteArray Build() const {
    QByteArray info;
    // Sizes are 16-bit here, and compression and colour count have no place. Fixtures with this
    // header keep the height positive.
    if (header == 12) {
      PutLittleEndian(info, 12, 4);
      PutLittleEndian(info, std::uint32_t(width), 2);
      PutLittleEndian(info, std::uint32_t(height), 2);
      PutLittleEndian(info, 1, 2);
      PutLittleEndian(info, std::uint32_t(bits), 2);
    } else {
      PutLittleEndian(info, std::uint32_t(header), 4);
      PutLittleEndian(info, std::uint32_t(width), 4);
      PutLittleEndian(info, std::uint32_t(height), 4);
      PutLittleEndian(info, 1, 2);
      PutLittleEndian(info, std::uint32_t(bits), 2);
      PutLittleEndian(info, compression, 4);
      PutLittleEndian(info, std::uint32_t(data.size()), 4);
      PutLittleEndian(info, 2835, 4);
      PutLittleEndian(info, 2835, 4);
      PutLittleEndian(info, colours, 4);
      PutLittleEndian(info, 0, 4);
      // Exactly 40 bytes are written by now, so three masks end at byte 52 and a fourth at byte
      // 56. A header of 52 bytes therefore has room for three only.
      if (header >= 52)
        for (std::uint32_t m : masks) PutLittleEndian(info, m, 4);
      // Zero-filling first and cutting afterwards serves both directions: a 16-byte header loses
      // everything after the bit count, a 124-byte one gets zeros after its masks. At most 164
      // bytes come out without masks, so a header of 200 declares more than is stored.
      info.append(QByteArray(124, '\0'));
      info.truncate(header);
    }
    // Masks come before the palette, both between the header and the pixels. A 40-byte header with
    // three masks and two colours has 12 + 8 bytes here.
    QByteArray after;
    if (header < 52 && header != 12)
      for (std::uint32_t m : masks) PutLittleEndian(after, m, 4);
    for (QRgb c : palette) {
      after.append(char(qBlue(c)));
      after.append(char(qGreen(c)));
      after.append(char(qRed(c)));
      if (header != 12) after.append('\0');
    }
    QByteArray file("BM");
    // Uses the real size of `info`, not the declared `header`. For a 40-byte header and six
    // colours the pixels start at 14 + 40 + 24 = 78; without a colour count, this offset is what
    // shows where the palette ends.
    const int offset = 14 + int(info.size() + after.size());
    PutLittleEndian(file, std::uint32_t(offset + data.size()), 4);
    PutLittleEndian(file, 0, 4);
    PutLittleEndian(file, std::uint32_t(offset), 4);
    return file + info + after + data;
  }
};

// Uncompressed rows of `value(x, y)` (y counted from the top), stored in the
// order the height's sign says, each padded to 4 bytes. 24-bit values are
// 0xRRGGBB.
QByteArray Rows(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& value) {
  // The sign only chooses the storage order, so the row count needs the absolute value.
  const int h = std::abs(height);
  QByteArray out;
  for (int r = 0; r < h; ++r) {
    // With height 3 the first stored row is y = 2; with height -3 it is y = 0. `value` is asked
    // for the same picture either way.
    const int y = height < 0 ? r : h - 1 - r;
    QByteArray row;
    if (bits < 8) {
      std::uint32_t acc = 0;
      int filled = 0;
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel ends up in the highest bits: 4-bit values 1 and 2 give 0x12. A value
        // wider than `bits` would spill into its left neighbour, so callers must keep it in range,
        // and `bits` must divide 8 for a byte to fill exactly.
        acc = acc << bits | value(x, y);
        filled += bits;
        if (filled == 8) {
          row.append(char(acc));
          acc = 0;
          filled = 0;
        }
      }
      // Moves the pixels of an unfinished byte up to its high end. In a 1-bit row 9 wide, the
      // ninth pixel is shifted by 7 and becomes the top bit of the second byte.
      if (filled) row.append(char(acc << (8 - filled)));
    } else {
      // Low byte first, so 0xRRGGBB is stored as blue, green, red.
      for (int x = 0; x < width; ++x) PutLittleEndian(row, value(x, y), bits / 8);
    }
    while (row.size() % 4) row.append('\0');
    out += row;
  }
  return out;
}

// Brings a channel of any width to 0..255, rounded to nearest. With mask 0x7E0 the value 0x400
// shifts down to 32 of 63, which gives 129.52 and so 130. The mask must be one unbroken run of
// bits, since the shifted mask serves as the channel's maximum.
int Scale(std::uint32_t value, std::uint32_t mask) {
  // Has to come before the loop, which looks for a set bit and would find none in an empty mask.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  return int(std::lround(double((value & mask) >> shift) * 255.0 / double(mask >> shift)));
}

// What a bit-field pixel must read as; no alpha mask means opaque.
QRgb Fields(std::uint32_t v, const std::vector<std::uint32_t>& m) {
  // Needs at least three masks; the size is tested before the fourth is touched.
  return qRgba(Scale(v, m[0]), Scale(v, m[1]), Scale(v, m[2]), m.size() > 3 && m[3] ? Scale(v, m[3]) : 255);
}

// Builds the reference picture with y counted from the top whatever the sign of `height`, so a
// top-down file and its bottom-up twin expect the same image. The format is not premultiplied, so
// colours under partial or zero alpha are kept exactly.
QImage Expected(int width, int height, const std::function<QRgb(int, int)>& colour) {
  QImage image(width, std::abs(height), QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, colour(x, y));
  return image;
}

// A picture drawn as text, top row first: '.' is transparent, a digit is
// that palette index (black past the palette's end).
QImage Grid(const std::vector<const char*>& rows, const std::vector<QRgb>& palette) {
  // The first row sets the width, so the others must be as long.
  const int width = int(std::strlen(rows[0]));
  return Expected(width, int(rows.size()), [&](int x, int y) -> QRgb {
    const char c = rows[std::size_t(y)][x];
    // Zero in all four channels: the comparison covers the whole pixel, so a skipped one must have
    // no colour left in it either.
    if (c == '.') return 0;
    const std::size_t i = std::size_t(c - '0');
    return i < palette.size() ? palette[i] : qRgb(0, 0, 0);
  });
}

// All sixteen differ, so a wrong index shows, and none is black, so a black pixel in an indexed
// picture can only stand for a missing entry.
const std::vector<QRgb> kColours = {
    qRgb(255, 0, 0),   qRgb(0, 128, 255), qRgb(20, 200, 40),   qRgb(250, 250, 5),
    qRgb(90, 0, 90),   qRgb(1, 2, 3),     qRgb(255, 255, 255), qRgb(77, 66, 55),
    qRgb(0, 255, 128), qRgb(128, 64, 32), qRgb(10, 20, 30),    qRgb(200, 100, 0),
    qRgb(3, 3, 250),   qRgb(60, 70, 80),  qRgb(150, 160, 170), qRgb(40, 40, 40)};

// Entries from 16 on are computed, for example (16, 239, 7). Their blue of 7 keeps them from being
// black.
std::vector<QRgb> Palette(std::size_t n) {
  std::vector<QRgb> p;
  for (std::size_t i = 0; i < n; ++i)
    p.push_back(i < kColours.size() ? kColours[i] : qRgb(int(i), 255 - int(i), 7));
  return p;
}

// An indexed bitmap whose pixel (x, y) is index (x * 3 + y * 5) % modulo;
// indices past the palette must read black.
void AddIndexed(const char* name, Bitmap b, int modulo) {
  // Shared by the file and the expected image so the two cannot drift apart. `modulo` must not
  // exceed 2 to the power of the depth, since Rows() packs the values unmasked; making it larger
  // than the palette is how a fixture reaches missing entries.
  auto index = [modulo](int x, int y) { return std::uint32_t((x * 3 + y * 5) % modulo); };
  b.data = Rows(b.width, b.height, b.bits, index);
  const std::vector<QRgb> palette = b.palette;
  QTest::newRow(name) << b.Build() << Expected(b.width, b.height, [&](int x, int y) {
    const std::size_t i = index(x, y);
    return i < palette.size() ? palette[i] : qRgb(0, 0, 0);
  });
}

// A 16- or 32-bit bitmap of the values `value(x, y)`, read through `masks`
// (those the file holds, or the defaults for its depth).
void AddFields(const char* name, Bitmap b, const std::vector<std::uint32_t>& readAs,
               const std::function<std::uint32_t(int, int)>& value) {
  // The same `value` feeds the file and the expectation. `readAs` is separate from `b.masks`
  // because files without bit fields store none but still need masks to compute what they should
  // read as.
  b.data = Rows(b.width, b.height, b.bits, value);
  QTest::newRow(name) << b.Build() << Expected(b.width, b.height, [&](int x, int y) {
    return Fields(value(x, y), readAs);
  });
}

// Values that reach every channel's maximum and zero and much between.
std::uint32_t Mixed(int x, int y) {
  static const std::uint32_t v[] = {0xFFFFFFFF, 0,          0x12345678, 0x9ABCDEF0,
                                    0x0F0F0F0F, 0xF0F0F0F0, 0x55AA55AA, 0x7FFF8001};
  // Odd rows are varied by their column so that they don't merely repeat the table: (2, 1) takes
  // entry 5, 0xF0F0F0F0, and becomes 0xF2F2F2F2. The product is a signed int, so x must stay below
  // 128.
  return v[(x + y * 3) % 8] ^ std::uint32_t(x * 0x01010101 * (y & 1));
}

// Takes ints so that values above 127 can be listed without narrowing errors; each is cut to its
// low byte.
QByteArray Bytes(std::initializer_list<int> bytes) {
  QByteArray out;
  for (int b : bytes) out.append(char(b));
  return out;
}

}  // namespace

// Drives two tables and one drawing test. QtTest calls a `_data` slot first and then its partner
// once per row, and everything read goes through Load() into a directory that lives as long as the
// test object.
class TestBitmap : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // The name matters as well as the bytes: refused() looks for it at the end of the error's file.
  picture::Picture Load(const QString& name, const QByteArray& bytes) {
    return testing::LoadBytes(dir, name, bytes);
  }

 private slots:
  // QtTest runs this before the other slots and skips them if it fails, so no later test works
  // with an unusable directory.
  void initTestCase() { QVERIFY(dir.isValid()); }

  // The columns must be added before any row, in the order the helpers stream them, under the
  // names variantReadsExactly() fetches.
  void variantReadsExactly_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");

    // OS/2 1.x: 12-byte header, 3-byte palette entries counted by the gap
    // before the pixels.
    AddIndexed("OS/2 1.x, 1 bit", {.header = 12, .width = 9, .height = 3, .bits = 1, .palette = Palette(2)},
               2);
    // Five entries fill 15 bytes of the gap. Modulo 7 also produces indices 5 and 6: pixel (2, 0)
    // is 6 and must be black.
    AddIndexed("OS/2 1.x, 4 bits, 5 of 16 colours",
               {.header = 12, .width = 7, .height = 4, .bits = 4, .palette = Palette(5)}, 7);
    AddIndexed("OS/2 1.x, 8 bits, 3 colours",
               {.header = 12, .width = 6, .height = 3, .bits = 8, .palette = Palette(3)}, 5);
    {
      Bitmap b{.header = 12, .width = 5, .height = 3, .bits = 24};
      AddFields("OS/2 1.x, 24 bits", b, {0xFF0000, 0xFF00, 0xFF},
                [](int x, int y) { return Mixed(x, y) & 0xFFFFFF; });
    }
    // OS/2 2.x: 16 to 64 bytes, fields past the end of a short one are 0.
    AddIndexed("OS/2 2.x, 16-byte header, 4 bits",
               {.header = 16, .width = 5, .height = 3, .bits = 4, .palette = Palette(16)}, 16);
    // Modulo 6 against four declared colours, so indices 4 and 5 must read black.
    AddIndexed("OS/2 2.x, 64-byte header, 8 bits, 4 colours",
               {.header = 64, .width = 6, .height = 2, .bits = 8, .colours = 4, .palette = Palette(4)}, 6);
    // Windows, 40 bytes.
    AddIndexed("1 bit", {.width = 17, .height = 3, .bits = 1, .palette = Palette(2)}, 2);
    // Seven pixels are 14 bits, which leaves the last byte of each row two bits short.
    AddIndexed("2 bits", {.width = 7, .height = 3, .bits = 2, .palette = Palette(4)}, 4);
    AddIndexed("4 bits", {.width = 9, .height = 3, .bits = 4, .palette = Palette(16)}, 16);
    AddIndexed("8 bits", {.width = 5, .height = 4, .bits = 8, .palette = Palette(256)}, 256);
    // Expects the same image as the row before it; only the stored order differs.
    AddIndexed("8 bits, top-down", {.width = 5, .height = -4, .bits = 8, .palette = Palette(256)}, 256);
    AddIndexed("8 bits, 6 colours, indices past them black",
               {.width = 6, .height = 3, .bits = 8, .colours = 6, .palette = Palette(6)}, 11);
    // A count of 0 would allow 256 entries at this depth, but the pixels begin after ten. Indices
    // 10 to 12 must be black and not colours made up from pixel bytes.
    AddIndexed("8 bits, palette cut short by the pixel data",
               {.width = 6, .height = 3, .bits = 8, .colours = 0, .palette = Palette(10)}, 13);
    AddIndexed("4 bits, top-down, 124-byte header",
               {.header = 124, .width = 5, .height = -3, .bits = 4, .colours = 16, .palette = Palette(16)},
               16);
    const std::vector<std::uint32_t> rgb24 = {0xFF0000, 0xFF00, 0xFF};
    auto colour24 = [](int x, int y) { return Mixed(x, y) & 0xFFFFFF; };
    AddFields("24 bits", {.width = 5, .height = 3, .bits = 24}, rgb24, colour24);
    AddFields("24 bits, top-down", {.width = 5, .height = -3, .bits = 24}, rgb24, colour24);
    AddFields("24 bits, 124-byte header", {.header = 124, .width = 3, .height = 2, .bits = 24}, rgb24,
              colour24);
    // 16 bits: channels scaled, so that 5 bits of 31 are 255.
    auto v16 = [](int x, int y) { return Mixed(x, y) & 0xFFFF; };
    // The file holds no masks, so these are the ones the reader must assume. The top bit of a
    // value belongs to no channel and must have no effect.
    AddFields("16 bits, 5-5-5", {.width = 5, .height = 3, .bits = 16}, {0x7C00, 0x3E0, 0x1F}, v16);
    {
      const std::vector<std::uint32_t> m = {0xF800, 0x7E0, 0x1F};
      AddFields("16 bits, 5-6-5 bit fields",
                {.width = 5, .height = 3, .bits = 16, .compression = 3, .masks = m}, m, v16);
      // The pixels start at 14 + 40 + 12 + 8 = 74. A reader that took them to follow the masks
      // directly, at 66, would show the palette as pixels.
      AddFields("16 bits, 5-6-5 bit fields and a palette",
                {.width = 3,
                 .height = 2,
                 .bits = 16,
                 .compression = 3,
                 .colours = 2,
                 .palette = Palette(2),
                 .masks = m},
                m, v16);
      AddFields("16 bits, 5-6-5, 52-byte header",
                {.header = 52, .width = 3, .height = 2, .bits = 16, .compression = 3, .masks = m}, m, v16);
    }
    {
      // Channels both narrower and wider than 8 bits. The value 0x5678 holds red 2 of 7, green 719
      // of 1023 and blue 0, which reads as (73, 179, 0).
      const std::vector<std::uint32_t> m = {0xE000, 0x1FF8, 0x7};
      AddFields("16 bits, 3-10-3",
                {.header = 52, .width = 5, .height = 3, .bits = 16, .compression = 3, .masks = m}, m, v16);
    }
    {
      // One bit of alpha is either 0 or 255. The colour beneath an alpha of 0 is still expected as
      // stored.
      const std::vector<std::uint32_t> m = {0x7C00, 0x3E0, 0x1F, 0x8000};
      AddFields("16 bits, 1-bit alpha (124-byte header)",
                {.header = 124, .width = 5, .height = 3, .bits = 16, .compression = 3, .masks = m}, m, v16);
    }
    // 32 bits without bit fields are opaque whatever their fourth byte holds.
    AddFields("32 bits", {.width = 5, .height = 3, .bits = 32}, {0xFF0000, 0xFF00, 0xFF}, Mixed);
    {
      // Two bits of alpha scale to 0, 85, 170 and 255. Four masks fill the 56-byte header to its
      // end.
      const std::vector<std::uint32_t> m = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
      AddFields("32 bits, 10-10-10-2 (56-byte header)",
                {.header = 56, .width = 5, .height = 3, .bits = 32, .compression = 3, .masks = m}, m, Mixed);
    }
    {
      const std::vector<std::uint32_t> m = {0xFFE00000, 0x1FFC00, 0x3FF};
      AddFields("32 bits, 11-11-10", {.width = 5, .height = 3, .bits = 32, .compression = 3, .masks = m}, m,
                Mixed);
    }
    {
      // The channels are out of their usual order, and green is a single bit, so it is either 0 or
      // 255.
      const std::vector<std::uint32_t> m = {0x1FF8, 0x2000, 0x0FF00000, 0xF0000000};
      AddFields("32 bits, fields at odd places, 4-bit alpha (124-byte header)",
                {.header = 124, .width = 5, .height = 3, .bits = 32, .compression = 3, .masks = m}, m, Mixed);
    }
    {
      const std::vector<std::uint32_t> m = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
      // With a 40-byte header the four masks take 16 bytes after it; the 108-byte case that
      // follows carries the same masks inside the header.
      AddFields("32 bits, alpha bit fields",
                {.width = 5, .height = 3, .bits = 32, .compression = 6, .masks = m}, m, Mixed);
      AddFields("32 bits, alpha (108-byte header)",
                {.header = 108, .width = 5, .height = 3, .bits = 32, .compression = 3, .masks = m}, m, Mixed);
      // The same pixel values as in the two cases before, but without a fourth mask their top byte
      // must be ignored.
      AddFields("32 bits, 8-8-8 fields in a 40-byte header: no alpha",
                {.width = 5, .height = 3, .bits = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}},
                {0xFF0000, 0xFF00, 0xFF}, Mixed);
    }

    // Run-length: runs, absolute runs (padded to a word), deltas, ends of
    // line and of bitmap; what they skip is transparent.
    const std::vector<QRgb> five = Palette(5);
    // The bottom row is 3 + 3 + 2 = 8 pixels, and the end of line after this full row must not
    // skip another. The delta starts at the left of the third row and moves 3 right and 1 up, so
    // that row stays empty. The data runs from the bottom up, the grid from the top down.
    QTest::newRow("RLE8: runs, absolute, delta, ends")
        << Bitmap{.width = 8,
                  .height = 4,
                  .compression = 1,
                  .palette = five,
                  .data = Bytes({3, 1, 0, 3, 2, 3, 4, 0, 2, 9, 0, 0,  // bottom row, index 9 past the palette
                                 2, 1, 0, 0,                          // an early end of line
                                 0, 2, 3, 1,                          // a delta into the top row
                                 2, 2, 0, 1})}
               .Build()
        << Grid({"...22...", "........", "11......", "11123499"}, five);
    const std::vector<QRgb> six = Palette(6);
    // The run of five alternates the two halves of 0x12 into 12121. The absolute run brings 3, 4
    // and 5, of which two still fit into the seven columns.
    QTest::newRow("RLE4: runs, odd absolute run past the row, delta, ends")
        << Bitmap{.width = 7,
                  .height = 3,
                  .bits = 4,
                  .compression = 2,
                  .palette = six,
                  .data = Bytes({5,    0x12, 0, 3,
                                 0x34, 0x50, 0, 0,  // bottom row; the absolute run's third pixel falls off
                                 0,    2,    2, 0,
                                 2,    0x77, 0, 0,  // a delta along the row, index 7 past the palette
                                 1,    0x20, 0, 1})}
               .Build()
        << Grid({"2......", "..77...", "1212134"}, six);
    // The two surplus pixels must not wrap into the next row, which starts with its own run.
    QTest::newRow("RLE8: a run past the row is cut at its end")
        << Bitmap{.width = 3,
                  .height = 2,
                  .compression = 1,
                  .palette = five,
                  .data = Bytes({5, 1, 0, 0, 1, 2, 0, 1})}
               .Build()
        << Grid({"2..", "111"}, five);
    // The last byte is a run length without its index, so it draws nothing.
    QTest::newRow("RLE8: cut short, the rest transparent")
        << Bitmap{.width = 4, .height = 2, .compression = 1, .palette = five, .data = Bytes({4, 1, 0, 0, 2})}
               .Build()
        << Grid({"....", "1111"}, five);
    // Five pixels are announced and two are there; those two are kept.
    QTest::newRow("RLE8: cut inside an absolute run")
        << Bitmap{.width = 6, .height = 1, .compression = 1, .palette = five, .data = Bytes({0, 5, 1, 2})}
               .Build()
        << Grid({"12...."}, five);
    // The run-length case with no pixel skipped, so the result must come without alpha, unlike the
    // others whose gaps demand it.
    QTest::newRow("RLE8: every pixel written is opaque")
        << Bitmap{.width = 2,
                  .height = 2,
                  .compression = 1,
                  .palette = five,
                  .data = Bytes({2, 3, 0, 0, 1, 4, 1, 2, 0, 1})}
               .Build()
        << Grid({"42", "33"}, five);
    QTest::newRow("RLE8, OS/2 2.x header") << Bitmap{.header = 64,
                                                     .width = 3,
                                                     .height = 1,
                                                     .compression = 1,
                                                     .palette = five,
                                                     .data = Bytes({2, 4, 0, 1})}
                                                  .Build()
                                           << Grid({"44."}, five);
  }
  void variantReadsExactly() {
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    const picture::Picture p = Load("v.bmp", file);
    QCOMPARE(p.Width(), expected.width());
    QCOMPARE(p.Height(), expected.height());
    const QImage& got = p.Image();
    // Worked out from the expected image and not the decoded one, so a decoder that picks the
    // wrong format cannot justify itself.
    bool opaque = true;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x) {
        opaque = opaque && qAlpha(expected.pixel(x, y)) == 255;
        // Compares all four channels. For a format without alpha, pixel() reports 255, so opaque
        // pictures compare equal too.
        if (got.pixel(x, y) != expected.pixel(x, y))
          QFAIL(qPrintable(QString("(%1, %2): %3, not %4")
                               .arg(x)
                               .arg(y)
                               .arg(got.pixel(x, y), 8, 16, QChar('0'))
                               .arg(expected.pixel(x, y), 8, 16, QChar('0'))));
      }
    // An opaque picture carries no alpha, so that a box can share it.
    QCOMPARE(got.format(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    // A pick's one pass, which writes only the rows it keeps, gives them
    // and the preview as the whole decode does.
    const QString differs =
        testing::PickDiffers(expected, [&](const auto& rows, const auto& previewRows, const auto& columns) {
          // Reads the bytes straight from memory, bypassing Load(); each call makes its own Input
          // over the whole file.
          picture::dib::Input in(reinterpret_cast<const std::uint8_t*>(file.constData()), file.size());
          return picture::bmp::DecodePick(in, rows, previewRows, columns);
        });
    // An empty string means no difference; otherwise it serves as the failure message.
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    // Picked again, after another picture of the same size has been
    // decoded into memory freed meanwhile: the same bytes.
    const QImage first = got.copy();
    // Lets pending events be handled between one decode and the next.
    QCoreApplication::processEvents();
    // Same width and height, but filled with varied values. If its memory is used again, a pixel
    // the decoder forgets to write shows noise instead of an accidental zero. The picture is
    // dropped at the end of the statement.
    Load("noise.bmp", Bitmap{.width = expected.width(),
                             .height = expected.height(),
                             .bits = 32,
                             .data = Rows(expected.width(), expected.height(), 32, Mixed)}
                          .Build());
    QCoreApplication::processEvents();
    QVERIFY(testing::SamePixels(Load("v.bmp", file).Image(), first));
    QCoreApplication::processEvents();
  }

  void skippedPixelsShowTheBoxBackground() {
    // A delta skips the bottom row's middle: on a box, the background shows there.
    const picture::Picture p = Load("skip.bmp", Bitmap{.width = 3,
                                                       .height = 1,
                                                       .compression = 1,
                                                       .palette = Palette(2),
                                                       .data = Bytes({1, 1, 0, 2, 1, 0, 1, 1, 0, 1})}
                                                    .Build());
    // The background is neither a palette colour nor black, so skipped pixels painted black would
    // be noticed.
    picture::Surface box(1, 1, 0x336699);
    box.Draw(p, true);
    QCOMPARE(box.Point(0, 0), picture::Colour(0xFF8000));  // index 1, (0, 128, 255) as 0x00BBGGRR
    QCOMPARE(box.Point(1, 0), picture::Colour(0x336699));
    QCOMPARE(box.Point(2, 0), picture::Colour(0xFF8000));
  }

  // `cause` is a piece of the expected message, so a file refused for another reason fails the
  // test.
  void refused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");
    // 192 bytes, enough for 8 by 8 pixels at the smaller depths too, so the cases that borrow it
    // are not short of data.
    const QByteArray rows = Rows(8, 8, 24, [](int x, int y) { return std::uint32_t(x * y); });
    QTest::newRow("JPEG inside")
        << Bitmap{.width = 8, .height = 8, .bits = 0, .compression = 4, .data = "\xFF\xD8\xFF"}.Build()
        << "JPEG";
    QTest::newRow("PNG inside")
        << Bitmap{.width = 8, .height = 8, .bits = 0, .compression = 5, .data = "\x89PNG"}.Build() << "PNG";
    // Compression 3 means Huffman coding under a 64-byte OS/2 header but bit fields under a
    // Windows one, so the header size must decide.
    QTest::newRow("Huffman 1D") << Bitmap{.header = 64,
                                          .width = 8,
                                          .height = 8,
                                          .bits = 1,
                                          .compression = 3,
                                          .palette = Palette(2),
                                          .data = QByteArray(64, '\0')}
                                       .Build()
                                << "ハフマン";
    QTest::newRow("unknown compression")
        << Bitmap{.width = 8, .height = 8, .bits = 24, .compression = 11, .data = rows}.Build() << "圧縮方式";
    QTest::newRow("3 bits") << Bitmap{.width = 8, .height = 8, .bits = 3, .data = rows}.Build() << "色の深さ";
    // Compression 1 stores one whole byte per index and so goes with 8 bits only.
    QTest::newRow("RLE8 of 4 bits")
        << Bitmap{.width = 8, .height = 8, .bits = 4, .compression = 1, .data = rows}.Build() << "合いません";
    QTest::newRow("unknown header size")
        << Bitmap{.header = 200, .width = 8, .height = 8, .bits = 24, .data = rows}.Build() << "ヘッダー";
    QTest::newRow("no pixels wide") << Bitmap{.width = 0, .height = 8, .bits = 24, .data = rows}.Build()
                                    << "0";
    // 14 + 40 + 192 = 246 bytes. Losing just the last one must be an error, whereas run-length
    // data cut short is accepted above.
    const QByteArray whole = Bitmap{.width = 8, .height = 8, .bits = 24, .data = rows}.Build();
    QTest::newRow("uncompressed, cut short") << whole.left(whole.size() - 1) << "切れて";
    // Leaves the file header and 16 of the 40 bytes that the info header declares.
    QTest::newRow("header cut short") << whole.left(30) << "切れて";
    // Past what a pick reads: more than 65,535 pixels on a side, and more than
    // a whole decode holds.
    QTest::newRow("past the decoding limit") << Bitmap{.width = 65536,
                                                       .height = -65536,
                                                       .bits = 8,
                                                       .compression = 1,
                                                       .palette = Palette(2),
                                                       .data = Bytes({0, 1})}
                                                    .Build()
                                             << "大きすぎ";
  }
  void refused() {
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    try {
      Load("bad.bmp", file);
      // Reached only when the load did not throw. An exception of another type is not caught here
      // and fails the test as well.
      QFAIL("no error");
    } catch (const core::Error& e) {
      QVERIFY2(QString::fromStdString(e.Cause()).contains(cause), e.Cause().c_str());
      // Only the end is compared, since the directory's path changes from run to run.
      QVERIFY(QString::fromStdString(e.File()).endsWith("bad.bmp"));
    }
  }
};

// Also creates the application object that processEvents() needs. The include after it is required
// because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestBitmap)
#include "test_bitmap.moc"
