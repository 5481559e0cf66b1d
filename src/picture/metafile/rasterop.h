#pragma once

// Ternary raster operations, as the bitmap records and PatBlt carry them, applied
// pixel by pixel to the picture.

#include <QImage>
#include <QRegion>
#include <QtGlobal>
#include <vector>

#include "picture/metafile/canvas.h"
#include "picture/metafile/objects.h"

namespace picture::metafile::detail {

// A ternary raster operation (the high word of a Windows ROP code).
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

// The source pixels a blit shows: for each destination column and row from the
// corner `origin`, the source column and row (-1: none).
struct BlitSource {
  const QImage* image = nullptr;
  QPoint origin;
  std::vector<int> cols, rows;
};

// For `count` device pixels from `from`, the source index each shows when device
// d0..d1 shows source s0..s0+sLength; -1 outside 0..limit.
std::vector<int> SourceIndex(int from, int count, double d0, double d1, int s0, int sLength, int limit);

// Changes every pixel of `area` (picture pixels the target holds) by one effect.
void ApplyEffect(Canvas& target, const QRegion& area, RasterOp::Effect effect);

// Applies `op` to every pixel of `area` (picture pixels the target holds) with the brush as pattern (when the
// operation uses it) and `source` (when given; its transparent pixels and those it
// does not cover are left alone).
void ApplyRasterOp(Canvas& target, const QRegion& area, const RasterOp& op, const Brush& brush,
                   const BlitSource* source);

}  // namespace picture::metafile::detail
