/*
 * Builds small picture files in memory whose content follows from the arguments alone, so a test
 * can work out the pixels it expects. Bitmap8 writes its bytes by hand, Gif patches fields in an
 * encoder's output, and Metafile records drawing calls. Bitmap8 and Gif share one formula for
 * colour indexes, in cells 5 pixels wide and 3 high, but have different palettes; Jpeg and Bmp24
 * draw on Pattern.
 */
#include "common/picture_fixtures.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdint>

#include "common/jpeg_writer.h"
#include "common/testing.h"
#include "metafile/wmf_writer.h"

namespace testing {

QByteArray Bitmap8(int width, int height, bool runs, bool topDown) {
  auto index = [](int x, int y) { return std::uint8_t((x / 5 * 7 + y / 3 * 3) % 256); };
  QByteArray bits;
  for (int s = 0; s < height; ++s) {
    // A bottom-up bitmap stores its last row first: with a height of 4, s = 0 writes y = 3.
    const int y = topDown ? s : height - 1 - s;
    if (!runs) {
      for (int x = 0; x < width; ++x) bits.append(char(index(x, y)));
      while (bits.size() % 4) bits.append('\0');
      continue;
    }
    // Each run is a count byte and an index byte, hence the limit of 255. Row 0 of width 12
    // becomes 5 0, 5 7, 2 14, then the 0 0 that ends a row.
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
  // The pixels start at 1078: a 14-byte file header, a 40-byte info header and 256 palette entries
  // of 4 bytes.
  PutLittleEndian(file, std::uint32_t(14 + 40 + 1024 + bits.size()), 4);
  PutLittleEndian(file, 0, 4);
  PutLittleEndian(file, 14 + 40 + 1024, 4);
  PutLittleEndian(file, 40, 4);
  PutLittleEndian(file, std::uint32_t(width), 4);
  // A negative height marks the rows as stored from the top down.
  PutLittleEndian(file, std::uint32_t(topDown ? -height : height), 4);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, 8, 2);
  PutLittleEndian(file, runs ? 1 : 0, 4);
  for (int i = 0; i < 5; ++i) PutLittleEndian(file, 0, 4);
  // Entries are stored blue, green, red, zero: entry 1 is 07 03 01 00. The mask keeps the fourth
  // byte zero for high entries.
  for (int i = 0; i < 256; ++i) PutLittleEndian(file, std::uint32_t(i * 0x010307) & 0xFFFFFF, 4);
  return file + bits;
}

QByteArray Jpeg(int width, int height, bool progressive, bool grey, int h, int v, int scans) {
  const QImage pattern = Pattern(width, height);
  return EncodeJpeg(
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
          // Component 0 is the luma; the chroma components stay at 1 × 1, so h = v = 2 halves the
          // chroma both ways.
          c.comp_info[0].h_samp_factor = h;
          c.comp_info[0].v_samp_factor = v;
        }
        if (progressive) jpeg_simple_progression(&c);
        // Must follow jpeg_simple_progression, which sets num_scans itself; a smaller number drops
        // the script's last scans.
        if (scans) c.num_scans = scans;
      });
}

QByteArray Gif(int width, int height, bool interlaced, QSize screen, QPoint at, int transparent,
               double keep) {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x030701 & 0xFFFFFF);
  GifFrame frame;
  frame.indexes.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.indexes.push_back(std::uint8_t((x / 5 * 7 + y / 3 * 3) % 256));
  QByteArray file = EncodeGif(width, height, palette, {frame}, transparent);
  // The header, the 256 colours and the graphic control block come first.
  const int descriptor = 13 + 768 + 8;
  // 0x2C opens the image descriptor, here at offset 789; the patches below count from it.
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
  // Cuts the file's tail off for `keep` below 1: 0.5 of 1001 bytes leaves 500.
  return file.left(qsizetype(double(file.size()) * keep));
}

QByteArray Bmp24(int width, int height) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Pattern(width, height).save(&buffer, "BMP");
  return bytes;
}

QByteArray Metafile(QSize window, int inch) {
  test::WmfWriter w;
  if (inch) w.Placeable(0, 0, window.width(), window.height(), inch);
  // Positions on a grid of 200 × 100.
  const auto x = [&](int v) { return v * window.width() / 200; };
  // Integer division truncates: in a window 300 high, y(15) is 45, but in one 50 high it is 7.
  const auto y = [&](int v) { return v * window.height() / 100; };
  const QByteArray dib = test::WmfWriter::Dib({{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}});
  // Select takes objects by their order of creation (pen 0, brush 1, font 2), so an object added
  // earlier shifts these numbers.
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

}  // namespace testing
