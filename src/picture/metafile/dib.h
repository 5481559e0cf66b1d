#pragma once

// Device-independent bitmaps as metafile records carry them: a header, a colour
// table and the bits, without the file header of a bitmap file.

#include <QImage>
#include <QtGlobal>
#include <cstdint>
#include <optional>

#include "picture/metafile/records.h"

namespace picture::metafile::detail {

// The largest bitmap a record may carry: 16 megapixels. A few bytes of run-length
// data can claim a huge bitmap, so a larger claim refuses the file before anything
// is allocated.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 24;

// What a bitmap's header says about it, checked against the bytes it comes in.
struct DibLayout {
  std::int64_t width = 0, height = 0;  // height < 0: top-down rows
  int bits = 0;
  quint32 compression = 0;
  quint32 masks[4] = {};  // red, green, blue, alpha for 16 and 32 bits
  std::int64_t colors = 0, entry = 4, tableAt = 0, bitsAt = 0;
  bool paletteIndices = false;

  std::int64_t Rows() const { return height < 0 ? -height : height; }
  std::int64_t Pixels() const { return width * Rows(); }
};

struct Dib {
  QImage image;  // Format_ARGB32, top row first; pixels the bits leave unset are 0
  bool bottomUp = true;
};

// Reads the layout of the `size` bytes at `data`, or gives nothing for a header
// that is damaged or a compression we do not read (JPEG or PNG inside a bitmap is
// for printers). With `paletteIndices` the colour table holds 16-bit palette
// indices, which are shown as the standard 16 colours (then greys), since palettes
// are not kept.
std::optional<DibLayout> ReadDibLayout(const uchar* data, qsizetype size, bool paletteIndices);

// The bitmap a record carries, where it is and how it is laid out.
struct RecordDib {
  DibLayout layout;
  const uchar* data;
  qsizetype size;
};

// The bitmap of a StretchDIB, DIBStretchBlt, DIBBitBlt, SetDIBitsToDevice or
// DIBCreatePatternBrush record, or nothing for another record, a blit without a
// bitmap or a bitmap we do not read. Throws kTooLarge for a bitmap that claims
// more than kMaxBitmapPixels, so that a few bytes of run-length data claiming a
// huge bitmap refuse the file.
std::optional<RecordDib> BitmapOf(quint16 function, const Params& p);

// Decodes the bits. Rows past the end of the data, pixels a run-length bitmap
// skips and pixels of a run-length bitmap that ends early stay transparent; a
// colour index past the table is black. The caller has checked Pixels().
Dib DecodeDib(const DibLayout& layout, const uchar* data, qsizetype size);

}  // namespace picture::metafile::detail
