/*
 * Makes picture files for the suites, loads or reads them back, and compares the pixels that come
 * out. A coloured pattern, a function of x and y alone, gives a test the expected colour of a
 * pixel without keeping a reference file. Encoders build GIF and EXIF data byte by byte in memory,
 * and the caller decides where the bytes go. The functions share no state, so they can be called
 * in any order. A failed image write throws, while the checkers report what they found through
 * their result: false, a null image or a text naming the first difference.
 */
#include "testing.h"

#include "core/le.h"
#include "picture/load.h"

#include <QFontDatabase>
#include <QImageWriter>
#include <QtDebug>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testing {

void WriteImage(const QString& path, const QImage& image, const char* format, int quality) {
  QImageWriter writer(path, format);
  writer.setQuality(quality);
  if (!writer.write(image)) throw std::runtime_error("cannot write fixture " + path.toStdString());
}

picture::Picture LoadBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  WriteBytes(dir.filePath(name), bytes);
  return picture::LoadPicture(dir.filePath(name).toStdString());
}

// Size and format are settled first, because the row comparison takes its byte count from `a` and
// reads as many from `b`. Two null images count as the same: they agree in both, and there is no
// row left to compare.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), std::size_t(a.bytesPerLine())) != 0) return false;
  return true;
}

QString PickDiffers(const QImage& whole, const PickDecode& decode) {
  auto lines = [](int side, auto keep) {
    std::vector<int> lines;
    for (int i = 0; i < side; ++i)
      if (keep(i)) lines.push_back(i);
    return lines;
  };
  // Pixels are compared as QRgb, so the two images may differ in format. `column` and `row` are
  // places in the decoded image, `x` and `y` the matching place in the whole picture.
  auto differs = [&](const char* what, const QImage& got, int column, int row, int x, int y) {
    const QRgb a = got.pixel(column, row), b = whole.pixel(x, y);
    return a == b ? QString()
                  : QString("%1 (%2, %3): %4, not %5").arg(what).arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16);
  };
  const int width = whole.width(), height = whole.height();
  const std::vector<int> all = lines(height, [](int) { return true; });
  const std::vector<int> columns = lines(width, [](int) { return true; });
  const std::vector<int> rows = lines(height, [](int y) { return y % 2 == 0; });
  // With the even rows above this covers each case in every six: rows 0 and 2 are in both lists,
  // row 4 is kept only, 3 and 5 are preview only, and row 1 is in neither.
  const std::vector<int> previewRows = lines(height, [](int y) { return y % 3 != 1; });
  // A picture one pixel wide has no odd column, so its column 0 is taken instead; otherwise the
  // preview would be empty.
  const std::vector<int> previewColumns = lines(width, [width](int x) { return x % 2 == 1 || width == 1; });
  const picture::Source::Pick some = decode(rows, previewRows, previewColumns);
  const picture::Source::Pick preview = decode({}, all, columns);
  // Sizes are checked before any pixel is read, since the loops below index the results by the
  // lists' lengths. With no rows asked for, the rows image must be null.
  if (some.rows.size() != QSize(width, int(rows.size())) || !preview.rows.isNull() ||
      some.preview.size() != QSize(int(previewColumns.size()), int(previewRows.size())) ||
      preview.preview.size() != whole.size())
    return "a pick of the wrong size";
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int x = 0; x < width; ++x)
      if (QString d = differs("row", some.rows, x, int(i), x, rows[i]); !d.isEmpty()) return d;
  for (std::size_t j = 0; j < previewRows.size(); ++j)
    for (std::size_t i = 0; i < previewColumns.size(); ++i)
      if (QString d = differs("preview", some.preview, int(i), int(j), previewColumns[i], previewRows[j]);
          !d.isEmpty())
        return d;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (QString d = differs("whole preview", preview.preview, x, y, x, y); !d.isEmpty()) return d;
  return {};
}

QImage ReadIconFile(const QString& path) {
  const QByteArray b = ReadBytes(path);
  const auto bad = [&](const char* fault) {
    qWarning("%s: not an icon of one opaque 32-bit picture: %s", qPrintable(path), fault);
    return QImage();
  };
  // The numbers are read from a copy: GCC 14 cannot see past the size check
  // that constData() is not the one byte of an empty QByteArray, and warns.
  const std::vector<char> bytes(b.cbegin(), b.cend());
  // 62 is the directory (6), one entry (16) and the bitmap header (40), so the header reads below
  // stay inside the file.
  if (bytes.size() < 62) return bad("too short");
  const auto u16 = [&](int at) { return core::Le16(bytes.data(), std::size_t(at)); };
  const auto u32 = [&](int at) { return core::Le32(bytes.data(), std::size_t(at)); };
  if (u16(0) != 0 || u16(2) != 1 || u16(4) != 1) return bad("the directory is not of one icon");
  // A side is stored in one byte, where 0 stands for 256.
  const int w = quint8(b[6]) ? quint8(b[6]) : 256, h = quint8(b[7]) ? quint8(b[7]) : 256;
  if (b[8] != 0 || u16(10) != 1 || u16(12) != 32) return bad("the entry is not of one plane at 32 bits");
  const std::uint32_t size = u32(14), offset = u32(18);
  // The sum must meet the file's end exactly, which rules out trailing bytes. A sum that wraps
  // round is below 22 and cannot match a file of 62 bytes or more.
  if (offset != 22 || std::uint32_t(b.size()) != offset + size) return bad("the entry's size or offset");
  // The header's height counts the colour rows and the mask rows together, hence 2 * h.
  if (u32(22) != 40 || u32(26) != std::uint32_t(w) || u32(30) != std::uint32_t(2 * h) || u16(34) != 1 ||
      u16(36) != 32 || u32(38) != 0)
    return bad("the bitmap header");
  // Mask rows hold one bit a pixel, padded to 32 bits. For 29 x 29 a row takes 60 / 32 * 4 = 4
  // bytes, so the mask is 116 bytes and the colours 3364.
  const int colour = w * h * 4, mask = (w + 31) / 32 * 4 * h;
  if (size != std::uint32_t(40 + colour + mask)) return bad("the image's size is not colours and mask");
  // Starts at the fourth byte of the first pixel, its alpha, and steps from alpha to alpha.
  for (int at = 22 + 40 + 3; at < 22 + 40 + colour; at += 4)
    if (quint8(b[at]) != 255) return bad("a pixel is not opaque");
  if (b.mid(22 + 40 + colour) != QByteArray(mask, '\0')) return bad("the AND mask is not clear");
  const QImage image = QImage::fromData(b, "ico");
  if (image.size() != QSize(w, h)) return bad("the icon reader does not read it");
  return image.convertToFormat(QImage::Format_RGB32);
}

// One step right moves red by 37 modulo 251, one step down moves green by 53 modulo 241, so
// neighbours differ. (1, 0) gives red 48, green 17, blue 12: 0x0C1130.
std::int32_t PatternColour(int x, int y) {
  const int r = (x * 37 + 11) % 251, g = (y * 53 + 17) % 241, b = (x * 7 + y * 13 + 5) % 239;
  return r | g << 8 | b << 16;
}

QImage Pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::int32_t c = PatternColour(x, y);
      image.setPixel(x, y, qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF));
    }
  return image;
}

}  // namespace testing

namespace testing {

namespace {

void Put16(QByteArray& out, int v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8 & 0xFF));
}

// Writes codes of `width` bits, least significant bit first, as GIF wants.
struct BitWriter {
  QByteArray bytes;
  std::uint32_t buffer = 0;
  int bits = 0;
  // Fewer than 8 bits stay pending between calls, so a 9-bit code fits the buffer. Put(256, 9)
  // emits 0x00 and keeps a single 1 bit; Put(5, 9) then emits 0x0B and keeps two 0 bits.
  void Put(int code, int width) {
    buffer |= std::uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.append(char(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  }
  void Flush() {
    if (bits > 0) bytes.append(char(buffer & 0xFF));
    buffer = 0;
    bits = 0;
  }
};

}  // namespace

QByteArray EncodeGif(int width, int height, const std::vector<std::uint32_t>& palette,
                     const std::vector<GifFrame>& frames, int transparent) {
  const int tableBits = 8;  // always a 256-entry table: simple and valid
  QByteArray out("GIF89a");
  Put16(out, width);
  Put16(out, height);
  // 0xF7: a global table is present, and its size field of 7 means 2^(7+1) = 256 entries.
  out.append(char(0x80 | (tableBits - 1) << 4 | (tableBits - 1)));
  out.append(char(0));  // background index
  out.append(char(0));  // aspect
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
    out.append(char(c >> 16 & 0xFF));
    out.append(char(c >> 8 & 0xFF));
    out.append(char(c & 0xFF));
  }
  if (frames.size() > 1) {  // loop for ever
    // The length is given because the block contains zero bytes, at which a plain C string would
    // end.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  }
  for (const GifFrame& frame : frames) {
    out.append("\x21\xF9\x04", 3);
    out.append(char(transparent >= 0 ? 0x01 | 1 << 2 : 1 << 2));
    Put16(out, 10);  // delay
    out.append(char(transparent >= 0 ? transparent : 0));
    out.append(char(0));
    out.append(char(0x2C));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.append(char(0));
    const int minCode = 8, clear = 256, end = 257;
    out.append(char(minCode));
    BitWriter w;
    // With 9-bit codes, the table grows by one each literal after the
    // first; clearing every 254 literals keeps the width at 9 bits.
    int sinceClear = 0;
    w.Put(clear, 9);
    for (std::uint8_t index : frame.indexes) {
      // After a clear the next free code is 258. 254 literals add 253 entries, the last at 510, so
      // the decoder has no reason to go to 10 bits.
      if (sinceClear == 254) {
        w.Put(clear, 9);
        sinceClear = 0;
      }
      w.Put(index, 9);
      ++sinceClear;
    }
    w.Put(end, 9);
    w.Flush();
    // GIF data goes in sub-blocks of at most 255 bytes, each after its length; the zero byte below
    // the loop ends them.
    for (qsizetype at = 0; at < w.bytes.size(); at += 255) {
      const qsizetype n = std::min<qsizetype>(255, w.bytes.size() - at);
      out.append(char(n));
      out.append(w.bytes.mid(at, n));
    }
    out.append(char(0));
  }
  out.append(char(0x3B));
  return out;
}

QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
  QByteArray tiff("II*\0", 4);
  tiff.append("\x08\x00\x00\x00", 4);                  // first IFD at offset 8
  tiff.append("\x01\x00", 2);                          // one entry
  tiff.append("\x12\x01\x03\x00\x01\x00\x00\x00", 8);  // orientation, SHORT, count 1
  tiff.append(char(orientation));
  tiff.append("\x00\x00\x00", 3);
  tiff.append("\x00\x00\x00\x00", 4);  // no next IFD
  QByteArray segment("Exif\0\0", 6);
  segment.append(tiff);
  // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34. It is stored high
  // byte first, as JPEG wants, while the TIFF part is little-endian ("II").
  const int length = int(segment.size()) + 2;
  QByteArray marker("\xFF\xE1", 2);
  marker.append(char(length >> 8));
  marker.append(char(length & 0xFF));
  return jpeg.left(2) + marker + segment + jpeg.mid(2);
}

}  // namespace testing
namespace testing {

QString MissingFont(std::initializer_list<const char*> families) {
  for (const char* family : families)
    if (!QFontDatabase::hasFamily(QString::fromUtf8(family))) return QString::fromUtf8(family);
  return {};
}

}  // namespace testing
