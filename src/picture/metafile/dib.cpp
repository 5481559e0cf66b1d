/*
 * Finds the bitmap inside a metafile record and decodes it with the shared DIB decoder. BitmapOf
 * picks the word where the bitmap begins and has ReadDibLayout check its header; DecodeDib later
 * turns the same bytes into pixels, with the colours ColourTable gives it. A RecordDib only points
 * at the bytes, so they must stay alive until decoding is done.
 */
#include "picture/metafile/dib.h"

#include <array>

#include "picture/metafile/records.h"

namespace picture::metafile::detail {

namespace {

constexpr QRgb kOpaque = 0xFF000000u;

// The colour table as opaque pixels: 256 entries, black past the bitmap's own.
std::array<QRgb, 256> ColourTable(const DibLayout& l, const uchar* data, const Palette& selected) {
  const uchar* table = data + l.info.headerBytes;
  if (!l.paletteIndices) return dib::Palette(table, l.info.UsableEntries(), l.info.entrySize);
  std::array<QRgb, 256> colours;
  // The array starts uninitialised and the loop writes only the bitmap's own entries, so the fill
  // has to come first.
  colours.fill(kOpaque);
  for (std::int64_t i = 0; i < l.info.UsableEntries(); ++i)
    colours[std::size_t(i)] = PaletteColour(selected, ReadU16(table + 2 * i));
  return colours;
}

}  // namespace

std::optional<DibLayout> ReadDibLayout(const uchar* data, qsizetype size, bool paletteIndices) {
  DibLayout l;
  l.paletteIndices = paletteIndices;
  try {
    l.info = dib::ReadInfo(data, std::size_t(size));
  } catch (const DecodeError&) {
    return std::nullopt;  // the record is skipped, as a device skips a bitmap it cannot read
  }
  // Must come before bitsAt is worked out: 16 indices after a 40-byte header put the pixels at 40
  // + 32 = 72, where four-byte entries would put them at 104.
  if (paletteIndices) l.info.entrySize = 2;
  l.bitsAt = std::int64_t(l.info.headerBytes) + l.info.tableEntries * l.info.entrySize;
  if (l.bitsAt > size) return std::nullopt;
  return l;
}

std::optional<RecordDib> BitmapOf(quint16 function, const Params& p) {
  qsizetype word = 0;
  bool paletteIndices = false;
  if (function == kStretchDib) {
    // The bitmap follows the fixed parameters: words 0 and 1 hold the operation, 2 the kind of
    // colour table and 3 to 10 the two rectangles.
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

Dib DecodeDib(const DibLayout& l, const uchar* data, qsizetype size, const Palette& palette) {
  dib::Info info = l.info;
  info.alphaDeclared = false;
  dib::Input in(data, size);
  in.Seek(l.bitsAt);
  Dib result;
  result.bottomUp = !info.topDown;
  result.image = dib::DecodeBits(in, info, ColourTable(l, data, palette), dib::CutRows::Keep);
  // Every decoded pixel is opaque, so the bits read the same in either format.
  result.image.reinterpretAsFormat(QImage::Format_ARGB32);
  return result;
}

}  // namespace picture::metafile::detail
