#pragma once

// Device-independent bitmaps as metafile records carry them (a header, a
// colour table and the bits, without the file header of a bitmap file), read
// by the one DIB decoder. What is the metafile's own: where a record's bitmap
// lies, colour tables of palette indices, the bound on a record's bitmap, and
// decoding without alpha for the raster operations.

#include <QImage>
#include <QtGlobal>
#include <cstdint>
#include <optional>

#include "picture/bmp/dib.h"
#include "picture/metafile/objects.h"
#include "picture/metafile/records.h"

namespace picture::metafile::detail {

// The largest bitmap a record may carry: 16 megapixels. A few bytes of run-length
// data can claim a huge bitmap, so a larger claim refuses the file before anything
// is allocated.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 24;

// What a bitmap's header says about it, checked against the bytes it comes in.
struct DibLayout {
  dib::Info info;
  bool paletteIndices = false;  // the colour table holds 16-bit palette indices
  std::int64_t bitsAt = 0;      // where the pixel bits start

  std::int64_t Pixels() const { return info.Pixels(); }
};

struct Dib {
  QImage image;  // Format_ARGB32, top row first; pixels the bits leave unset are 0
  bool bottomUp = true;
};

// Reads the layout of the `size` bytes at `data`, or gives nothing for a header
// that is damaged, a colour table that does not fit, or a compression we do not
// read (JPEG or PNG inside a bitmap is for printers). With `paletteIndices` the
// colour table holds 16-bit palette indices.
std::optional<DibLayout> ReadDibLayout(const uchar* data, qsizetype size, bool paletteIndices);

// The bitmap a record carries, where it is and how it is laid out.
struct RecordDib {
  DibLayout layout;
  const uchar* data;
  qsizetype size;
};

// The bitmap of a StretchDIB, DIBStretchBlt, DIBBitBlt, SetDIBitsToDevice or
// DIBCreatePatternBrush record, or nothing for another record, a blit without a
// bitmap or a bitmap we do not read. Throws DecodeError (kTooLarge) for a
// bitmap that claims more than kMaxBitmapPixels, so that a few bytes of
// run-length data claiming a huge bitmap refuse the file, and (kBrokenRecord)
// for a record too short for its bitmap's place.
std::optional<RecordDib> BitmapOf(quint16 function, const Params& p);

// Decodes the bits as a bitmap file's are, but opaque: raster operations know
// no alpha. Rows past the end of the data, pixels a run-length bitmap skips and
// pixels of a run-length bitmap that ends early stay transparent; a colour index
// past the table is black. A colour table of palette indices takes its colours
// from `palette`, black past its end. The caller has checked Pixels(). Throws
// DecodeError when memory is short.
Dib DecodeDib(const DibLayout& layout, const uchar* data, qsizetype size, const Palette& palette);

}  // namespace picture::metafile::detail
