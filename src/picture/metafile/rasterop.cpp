#include "picture/metafile/rasterop.h"

#include <cmath>

namespace picture::metafile::detail {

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
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code_ & (1u << i))) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result & 0xFFFFFF;
}

std::vector<int> SourceIndex(int from, int count, double d0, double d1, int s0, int sLength, int limit) {
  std::vector<int> index(std::size_t(count), -1);
  for (int i = 0; i < count; ++i) {
    const double t = (from + i + 0.5 - d0) / (d1 - d0);
    const int s = int(std::floor(s0 + t * sLength));
    if (s >= 0 && s < limit) index[std::size_t(i)] = s;
  }
  return index;
}

namespace {

// The brush's colour at a device pixel: its tile repeats from the picture's corner.
quint32 PatternAt(const Brush& brush, int x, int y) {
  const QImage& tile = brush.pattern;
  return reinterpret_cast<const quint32*>(tile.constScanLine(y % tile.height()))[x % tile.width()] & 0xFFFFFF;
}

}  // namespace

void ApplyEffect(Canvas& target, const QRegion& area, RasterOp::Effect effect) {
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      quint32* line = target.Line(y);
      for (int x = r.left(); x <= r.right(); ++x) line[x] = RasterOp::Apply(effect, line[x]);
    }
  }
}

void ApplyRasterOp(Canvas& target, const QRegion& area, const RasterOp& op, const Brush& brush,
                   const BlitSource* source) {
  const bool tiled = op.UsesPattern() && brush.style == kBsPattern && !brush.pattern.isNull();
  // Neighbouring pixels mostly share their colours, so the last effect is kept.
  quint32 lastP = op.UsesPattern() && !tiled ? brush.color & 0xFFFFFF : 0, lastS = 0;
  RasterOp::Effect effect = op.For(lastP, lastS);
  for (const QRect& r : area) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const quint32* srcLine = nullptr;
      if (source) {
        const int row = source->rows[std::size_t(y - source->origin.y())];
        if (row < 0) continue;
        srcLine = reinterpret_cast<const quint32*>(source->image->constScanLine(row));
      }
      quint32* line = target.Line(y);
      for (int x = r.left(); x <= r.right(); ++x) {
        quint32 s = 0;
        if (srcLine) {
          const int col = source->cols[std::size_t(x - source->origin.x())];
          if (col < 0 || (srcLine[col] >> 24) == 0) continue;
          s = srcLine[col] & 0xFFFFFF;
        }
        const quint32 p = tiled ? PatternAt(brush, x, y) : lastP;
        if (s != lastS || p != lastP) {
          effect = op.For(p, s);
          lastS = s;
          lastP = p;
        }
        line[x] = RasterOp::Apply(effect, line[x]);
      }
    }
  }
}

}  // namespace picture::metafile::detail
