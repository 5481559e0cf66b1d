#pragma once

// Parts of the metafile renderer shared between its source files.

#include <QImage>
#include <QtGlobal>
#include <cstdint>

#include "picture/metafile/metafile.h"

namespace picture::metafile {
using core::FitsDecodeLimit;
}  // namespace picture::metafile

namespace picture::metafile::detail {

[[noreturn]] inline void Fail(const char* cause) { throw MalformedError(cause); }

// The largest bitmap a record may carry: 16 megapixels. A few bytes of run-length
// data can claim a huge bitmap, so the size is checked before Qt decodes it.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 24;

struct Dib {
  QImage image;  // Format_RGB32; null when the bitmap could not be read
  bool bottomUp = true;
};

// Reads a device-independent bitmap (header, colour table, bits) of `size` bytes
// with Qt's BMP reader. With `paletteIndices` the colour table holds 16-bit palette
// indices, which are shown as the standard 16 colours (then greys), since palettes
// are not kept. Gives a null image for a bitmap that is damaged, compressed in a
// way we do not read, or larger than `maxPixels`.
Dib DecodeDib(const uchar* data, qsizetype size, std::int64_t maxPixels, bool paletteIndices);

// A ternary raster operation (the high word of a Windows ROP code) applied per pixel.
class RasterOp {
 public:
  explicit RasterOp(quint32 rop) : code_((rop >> 16) & 0xFF) {}

  bool UsesSource() const { return ((code_ & 0xCC) >> 2) != (code_ & 0x33); }
  bool UsesPattern() const { return ((code_ & 0xF0) >> 4) != (code_ & 0x0F); }

  // What the operation does to a destination pixel for given pattern and source
  // colours (RGB, alpha ignored): bit by bit it sets, clears, keeps or inverts,
  // so the new colour is set ^ (flip & destination).
  struct Effect {
    quint32 set;
    quint32 flip;
  };
  Effect For(quint32 pattern, quint32 source) const {
    const quint32 onBlack = Evaluate(pattern, source, 0);
    return {onBlack, onBlack ^ Evaluate(pattern, source, 0xFFFFFF)};
  }

  // The new destination pixel (premultiplied ARGB). A transparent destination is
  // read as white paper, except that an effect that would leave any background
  // unchanged leaves it transparent, so that a mask drawn with AND keeps the picture
  // box's own background showing around the shape.
  static quint32 Apply(Effect e, quint32 dest) {
    if ((dest >> 24) == 0) return e.set == 0 && e.flip == 0xFFFFFF ? dest : 0xFF000000u | (e.set ^ e.flip);
    return 0xFF000000u | ((e.set ^ (e.flip & dest)) & 0xFFFFFF);
  }

 private:
  quint32 Evaluate(quint32 p, quint32 s, quint32 d) const;

  unsigned code_;
};

}  // namespace picture::metafile::detail
