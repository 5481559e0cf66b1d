#include "picture/metafile/dib.h"

#include <algorithm>
#include <array>
#include <bit>

#include "picture/metafile/records.h"

namespace picture::metafile::detail {

namespace {

constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr QRgb kOpaque = 0xFF000000u;

QRgb StandardColor(quint16 index) {
  static constexpr QRgb kVga[16] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  if (index < 16) return kVga[index];
  const int grey = index & 0xFF;
  return qRgb(grey, grey, grey) & 0xFFFFFF;
}

// The colour table as opaque pixels: 256 entries, black past the file's own.
std::array<QRgb, 256> Palette(const DibLayout& l, const uchar* data) {
  std::array<QRgb, 256> table;
  table.fill(kOpaque);
  for (std::int64_t i = 0; i < l.colors && i < 256; ++i) {
    const uchar* e = data + l.tableAt + i * l.entry;
    table[std::size_t(i)] =
        kOpaque | (l.paletteIndices ? StandardColor(ReadU16(e)) : QRgb(qRgb(e[2], e[1], e[0]) & 0xFFFFFF));
  }
  return table;
}

void ReadMasks(DibLayout& l, const uchar* data, std::int64_t headerSize) {
  if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
    const int count = l.compression == kAlphaBitFields || headerSize >= 56 ? 4 : 3;
    for (int i = 0; i < count; ++i) l.masks[i] = ReadU32(data + 40 + 4 * i);
  } else if (l.bits == 16) {
    l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
  } else if (l.bits == 32) {
    l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF;
  }
}

// A channel of a bit-field pixel scaled exactly to 8 bits; `fallback` when the
// mask is empty.
int Channel(quint32 value, quint32 mask, int fallback) {
  if (mask == 0) return fallback;
  const quint32 shifted = (value & mask) >> std::countr_zero(mask);
  const std::uint64_t max = mask >> std::countr_zero(mask);
  return int((std::uint64_t{shifted} * 255 + max / 2) / max);
}

bool ReadSizes(DibLayout& l, const uchar* data, qsizetype size, std::int64_t headerSize) {
  if (headerSize == 12) {
    l.width = ReadU16(data + 4);
    l.height = ReadU16(data + 6);
    l.bits = ReadU16(data + 10);
    l.entry = 3;
    l.colors = l.bits <= 8 ? std::int64_t{1} << l.bits : 0;
    return true;
  }
  if (headerSize < 40 || headerSize > size) return false;
  l.width = qint32(ReadU32(data + 4));
  l.height = qint32(ReadU32(data + 8));
  l.bits = ReadU16(data + 14);
  l.compression = ReadU32(data + 16);
  const quint32 used = ReadU32(data + 32);
  l.colors = used ? used : (l.bits <= 8 ? std::int64_t{1} << l.bits : 0);
  return true;
}

bool CompressionFits(const DibLayout& l) {
  switch (l.compression) {
    case kRgb:
      return true;
    case kRle8:
      return l.bits == 8 && l.height > 0;  // run-lengths are bottom-up only
    case kRle4:
      return l.bits == 4 && l.height > 0;
    case kBitFields:
    case kAlphaBitFields:
      return l.bits == 16 || l.bits == 32;
    default:
      return false;
  }
}

}  // namespace

std::optional<DibLayout> ReadDibLayout(const uchar* data, qsizetype size, bool paletteIndices) {
  if (size < 12) return std::nullopt;
  DibLayout l;
  l.paletteIndices = paletteIndices;
  const std::int64_t headerSize = ReadU32(data);
  if (!ReadSizes(l, data, size, headerSize)) return std::nullopt;
  if (l.width <= 0 || l.height == 0 || l.width > (1 << 20) || l.Rows() > (1 << 20)) return std::nullopt;
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32)
    return std::nullopt;
  if ((l.bits <= 8 && l.colors > 256) || l.colors < 0 || l.colors > 65536 || !CompressionFits(l))
    return std::nullopt;
  // A 40-byte header keeps its bit fields after it; headers of 52 bytes and more hold them.
  std::int64_t masks = 0;
  if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
    if (headerSize == 40) {
      masks = l.compression == kAlphaBitFields ? 16 : 12;
    } else if (headerSize < 52) {
      return std::nullopt;
    }
  }
  if (headerSize + masks > size) return std::nullopt;
  ReadMasks(l, data, headerSize);
  if (paletteIndices) l.entry = 2;
  l.tableAt = headerSize + masks;
  l.bitsAt = l.tableAt + l.colors * l.entry;
  if (l.bitsAt > size) return std::nullopt;
  return l;
}

std::optional<RecordDib> BitmapOf(quint16 function, const Params& p) {
  qsizetype word = 0;
  bool paletteIndices = false;
  if (function == kStretchDib) {
    word = 11, paletteIndices = p.U16(2) == 1;
  } else if (function == kDibStretchBlt && p.Words() != 11) {
    word = 10;
  } else if (function == kDibBitBlt && p.Words() != 9) {
    word = 8;
  } else if (function == kSetDibToDev) {
    word = 9, paletteIndices = p.U16(0) == 1;
  } else if (function == kDibCreatePatternBrush) {
    word = 2, paletteIndices = p.U16(1) == 1;
  } else {
    return std::nullopt;
  }
  p.Need(word);
  const qsizetype size = p.BytesFrom(word);
  const uchar* data = p.Bytes(word, size);
  const std::optional<DibLayout> layout = ReadDibLayout(data, size, paletteIndices);
  if (!layout) return std::nullopt;
  if (layout->Pixels() > kMaxBitmapPixels) Fail(kTooLarge);
  return RecordDib{*layout, data, size};
}

namespace {

QRgb PackedPixel(const DibLayout& l, const uchar* p, std::int64_t x) {
  switch (l.bits) {
    case 24:
      return kOpaque | QRgb(qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]) & 0xFFFFFF);
    case 16: {
      const quint32 v = ReadU16(p + 2 * x);
      return qRgba(Channel(v, l.masks[0], 0), Channel(v, l.masks[1], 0), Channel(v, l.masks[2], 0), 255);
    }
    default: {
      const quint32 v = ReadU32(p + 4 * x);
      return qRgba(Channel(v, l.masks[0], 0), Channel(v, l.masks[1], 0), Channel(v, l.masks[2], 0), 255);
    }
  }
}

void DecodeRow(const DibLayout& l, const std::array<QRgb, 256>& palette, const uchar* p, QRgb* line) {
  if (l.bits > 8) {
    for (std::int64_t x = 0; x < l.width; ++x) line[x] = PackedPixel(l, p, x);
    return;
  }
  const int perByte = 8 / l.bits, mask = (1 << l.bits) - 1;
  for (std::int64_t x = 0; x < l.width; ++x) {
    const int shift = 8 - l.bits * int(x % perByte + 1);
    line[x] = palette[std::size_t((p[x / perByte] >> shift) & mask)];
  }
}

// Plays run-length data; x and y count from the bitmap's bottom left.
void DecodeRunLengths(const DibLayout& l, const std::array<QRgb, 256>& palette, const uchar* p,
                      const uchar* end, QImage& image) {
  const bool four = l.bits == 4;
  std::int64_t x = 0, y = 0;
  const auto put = [&](int index) {
    if (x < l.width && y < l.Rows())
      reinterpret_cast<QRgb*>(image.scanLine(int(l.Rows() - 1 - y)))[x] = palette[std::size_t(index)];
    ++x;
  };
  while (end - p >= 2 && y < l.Rows()) {
    const int count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count && x < l.width; ++i) put(four ? (i % 2 ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (end - p < 2) return;
      x += p[0], y += p[1];
      p += 2;
    } else {
      const std::int64_t bytes = four ? (value + 1) / 2 : value;
      if (end - p < bytes) return;
      for (int i = 0; i < value && x < l.width; ++i)
        put(four ? (i % 2 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      p += (bytes + 1) / 2 * 2;
    }
  }
}

}  // namespace

Dib DecodeDib(const DibLayout& l, const uchar* data, qsizetype size) {
  Dib dib;
  dib.bottomUp = l.height > 0;
  dib.image = QImage(int(l.width), int(l.Rows()), QImage::Format_ARGB32);
  if (dib.image.isNull()) return {};
  dib.image.fill(0);
  const std::array<QRgb, 256> palette = Palette(l, data);
  if (l.compression == kRle8 || l.compression == kRle4) {
    DecodeRunLengths(l, palette, data + l.bitsAt, data + size, dib.image);
    return dib;
  }
  const std::int64_t stride = (l.width * l.bits + 31) / 32 * 4;
  const std::int64_t rows = std::min<std::int64_t>(l.Rows(), (size - l.bitsAt) / stride);
  for (std::int64_t r = 0; r < rows; ++r) {
    const int y = int(dib.bottomUp ? l.Rows() - 1 - r : r);
    DecodeRow(l, palette, data + l.bitsAt + r * stride, reinterpret_cast<QRgb*>(dib.image.scanLine(y)));
  }
  return dib;
}

}  // namespace picture::metafile::detail
