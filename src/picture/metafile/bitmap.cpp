/*
 * Turns a bitmap carried by a metafile record into a QImage, and works out ternary raster
 * operations on colours. DecodeDib checks the header, the colour table and, for uncompressed
 * pixels, the length of the data against the bytes at hand, then rebuilds the bitmap in memory as
 * a BMP file for Qt to read. Evaluate, which RasterOp::For calls with a black and a white
 * destination, combines pattern, source and destination bit by bit. Neither keeps state between
 * calls.
 */
#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>

#include "core/limits.h"
#include "picture/metafile/internal.h"

namespace picture::metafile::detail {

namespace {

quint16 ReadU16(const uchar* p) { return quint16(p[0] | p[1] << 8); }
quint32 ReadU32(const uchar* p) { return ReadU16(p) | quint32(ReadU16(p + 2)) << 16; }

void AppendU16(QByteArray& out, quint16 v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}

// The low word goes first, so a colour 0xRRGGBB comes out as the bytes blue, green, red, 0, the
// order of a four-byte colour table entry.
void AppendU32(QByteArray& out, quint32 v) {
  AppendU16(out, quint16(v & 0xFFFF));
  AppendU16(out, quint16(v >> 16));
}

QRgb StandardColor(quint16 index) {
  static constexpr QRgb kVga[16] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  if (index < 16) return kVga[index];
  const int grey = index & 0xFF;
  // qRgb sets the alpha byte, and the mask clears it again so that the entry's fourth byte is 0.
  // Index 0x120 keeps only its low byte 0x20 and gives 0x202020.
  return qRgb(grey, grey, grey) & 0xFFFFFF;
}

}  // namespace

Dib DecodeDib(const uchar* data, qsizetype size, std::int64_t maxPixels, bool paletteIndices) {
  if (size < 12) return {};
  const std::int64_t headerSize = ReadU32(data);
  std::int64_t width = 0, height = 0, colors = 0, masks = 0;
  int bits = 0;
  quint32 compression = 0;
  int entry = 4;
  if (headerSize == 12) {
    width = ReadU16(data + 4);
    height = ReadU16(data + 6);
    bits = ReadU16(data + 10);
    entry = 3;
    colors = bits <= 8 ? std::int64_t{1} << bits : 0;
  } else if (headerSize >= 40 && headerSize <= size) {
    width = qint32(ReadU32(data + 4));
    height = qint32(ReadU32(data + 8));
    bits = ReadU16(data + 14);
    compression = ReadU32(data + 16);
    const quint32 used = ReadU32(data + 32);
    // A count of 0 stands for the full table of the depth: 256 entries at 8 bits, none above 8.
    colors = used ? used : (bits <= 8 ? std::int64_t{1} << bits : 0);
    // The channel masks follow a 40-byte header and push the colour table back; longer headers
    // hold them inside.
    if (headerSize == 40 && compression == 3) masks = 12;
    if (headerSize == 40 && compression == 6) masks = 16;
  } else {
    return {};
  }
  const std::int64_t rows = std::abs(height);
  if (width <= 0 || rows == 0 || !FitsDecodeLimit(width, rows) || width * rows > maxPixels) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  if (bits <= 8 && colors > 256) return {};
  if (paletteIndices) entry = 2;
  const std::int64_t tableAt = headerSize + masks;
  const std::int64_t bitsAt = tableAt + colors * entry;
  if (bitsAt > size) return {};
  if (compression == 0 || compression == 3 || compression == 6) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives 12
    // bytes.
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    if (bitsAt + stride * rows > size) return {};
  } else if (!((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) || height < 0) {
    return {};  // JPEG or PNG inside a bitmap is for printers; run-lengths are bottom-up only
  }

  QByteArray dib(reinterpret_cast<const char*>(data), qsizetype(tableAt));
  if (paletteIndices) {
    for (std::int64_t i = 0; i < colors; ++i) AppendU32(dib, StandardColor(ReadU16(data + tableAt + 2 * i)));
  } else {
    dib.append(reinterpret_cast<const char*>(data + tableAt), qsizetype(colors * entry));
  }
  // Taken after the table is written, because palette indices grow from 2 to 4 bytes each and the
  // pixels then start later than they did in the record.
  const qsizetype bitsOffset = dib.size();
  dib.append(reinterpret_cast<const char*>(data + bitsAt), qsizetype(size - bitsAt));

  // Qt reads bitmaps as files, so the 14-byte file header is put in front.
  QByteArray file;
  file.reserve(14 + dib.size());
  file.append("BM", 2);
  AppendU32(file, quint32(14 + dib.size()));
  AppendU32(file, 0);
  AppendU32(file, quint32(14 + bitsOffset));
  file.append(dib);
  QBuffer buffer(&file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  QImage image;
  if (!reader.read(&image)) return {};
  return {image.convertToFormat(QImage::Format_RGB32), height > 0};
}

quint32 RasterOp::Evaluate(quint32 p, quint32 s, quint32 d) const {
  switch (code_) {
    case 0x00:
      return 0;
    case 0xCC:
      return s & 0xFFFFFF;
    case 0xF0:
      return p & 0xFFFFFF;
    case 0xFF:
      return 0xFFFFFF;
    default:
      break;
  }
  // Bit i of the code is the result for pattern bit i>>2, source bit i>>1 and
  // destination bit i&1; the result is their sum of products, bit by bit.
  quint32 result = 0;
  // Code 0x88 has bits 3 and 7 set, so the sum is (~p & s & d) | (p & s & d), which comes to s &
  // d.
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code_ & (1u << i))) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result & 0xFFFFFF;
}

}  // namespace picture::metafile::detail
