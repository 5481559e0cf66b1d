// The records that draw bitmaps and raster operations: PatBlt and the DIB blits.

#include <algorithm>

#include "picture/metafile/dib.h"
#include "picture/metafile/player.h"
#include "picture/metafile/rasterop.h"

namespace picture::metafile::detail {

namespace {

// Pixel by pixel a blit costs far more than Qt's own fills, the more so in a
// sanitized build.
constexpr std::int64_t kBlitCostFactor = 32;
constexpr quint32 kSrcCopy = 0x00CC0020;

}  // namespace

std::optional<Dib> Player::ReadBitmap(quint16 function, const Params& p) {
  const std::optional<RecordDib> bitmap = BitmapOf(function, p);
  if (!bitmap) return std::nullopt;
  if (measuring_) return Dib{};
  if (!Charge(bitmap->layout.Pixels())) return std::nullopt;
  return DecodeDib(bitmap->layout, bitmap->data, bitmap->size, SelectedPalette());
}

// A raster operation without a bitmap: the destination's x, y, width and height
// are the words from `x` down, the operation is the first two words.
void Player::PatternBlit(const Params& p, qsizetype x) {
  DrawDib(nullptr, {}, false, p.I16(x), p.I16(x - 1), p.I16(x - 2), p.I16(x - 3), p.U32(0));
}

void Player::PatBlt(const Params& p) { PatternBlit(p, 5); }

void Player::StretchDib(const Params& p) {
  const std::optional<Dib> dib = ReadBitmap(kStretchDib, p);
  if (!dib) return;
  // The source rectangle of a bottom-up bitmap is measured from its lower left corner.
  DrawDib(&*dib, QRect(p.I16(6), p.I16(5), p.I16(4), p.I16(3)), true, p.I16(10), p.I16(9), p.I16(8), p.I16(7),
          p.U32(0));
}

void Player::DibStretchBlt(const Params& p) {
  if (p.Words() == 11) return PatternBlit(p, 10);
  const std::optional<Dib> dib = ReadBitmap(kDibStretchBlt, p);
  if (!dib) return;
  DrawDib(&*dib, QRect(p.I16(5), p.I16(4), p.I16(3), p.I16(2)), false, p.I16(9), p.I16(8), p.I16(7), p.I16(6),
          p.U32(0));
}

void Player::DibBitBlt(const Params& p) {
  if (p.Words() == 9) return PatternBlit(p, 8);
  const std::optional<Dib> dib = ReadBitmap(kDibBitBlt, p);
  if (!dib) return;
  const int w = p.I16(5), h = p.I16(4);
  DrawDib(&*dib, QRect(p.I16(3), p.I16(2), w, h), false, p.I16(7), p.I16(6), w, h, p.U32(0));
}

void Player::SetDibToDev(const Params& p) {
  const std::optional<Dib> dib = ReadBitmap(kSetDibToDev, p);
  if (!dib) return;
  // The destination size is in device units: the bitmap is not stretched by the
  // file's mapping, only placed on the picture.
  const int w = p.I16(6), h = p.I16(5), sx = p.I16(4), sy = p.I16(3);
  const QPointF at = T().Map(p.I16(8), p.I16(7));
  const QPointF size = T().DeviceScales();
  const int top = dib->bottomUp ? dib->image.height() - (sy + h) : sy;
  Blit(&*dib, QRect(sx, top, w, h), at, at + QPointF(w * size.x(), h * size.y()), kSrcCopy);
}

void Player::DrawDib(const Dib* dib, QRect source, bool fromBottom, int dx, int dy, int dw, int dh,
                     quint32 rop) {
  if (dib && fromBottom && dib->bottomUp)
    source.moveTop(dib->image.height() - (source.y() + source.height()));
  Blit(dib, source, T().Map(dx, dy), T().Map(double(dx) + dw, double(dy) + dh), rop);
}

// Carries out a raster operation from `source` (may be null for operations that
// do not read it) onto the pixel rectangle from corner a to corner b. The source
// rectangle may have negative sizes, and a and b may be in any order: both mirror.
void Player::Blit(const Dib* source, const QRect& src, QPointF a, QPointF b, quint32 rop) {
  const RasterOp op(rop);
  if (op.UsesSource() && !source) return;
  if (op.UsesPattern() && state_.brush.style == kBsNull) return;
  const double x0 = std::min(a.x(), b.x()), x1 = std::max(a.x(), b.x());
  const double y0 = std::min(a.y(), b.y()), y1 = std::max(a.y(), b.y());
  if (measuring_) {
    Reach(QRectF(x0, y0, x1 - x0, y1 - y0));
    return;
  }
  const QRect dest = QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)).intersected(image_.rect());
  if (dest.isEmpty() || !Charge(std::int64_t(dest.width()) * dest.height() * kBlitCostFactor)) return;
  const QRegion area = Drawn(state_.clip ? state_.clip->intersected(dest) : QRegion(dest));
  const bool tiled = op.UsesPattern() && state_.brush.style == kBsPattern && !state_.brush.pattern.isNull();
  if (!source && !tiled) {
    FillUniform(area, dest, rop);
    return;
  }
  BlitSource s;
  if (source) {
    const QImage& image = source->image;
    s.image = &image;
    s.origin = dest.topLeft();
    s.cols = SourceIndex(dest.x(), dest.width(), a.x(), b.x(), src.x(), src.width(), image.width());
    s.rows = SourceIndex(dest.y(), dest.height(), a.y(), b.y(), src.y(), src.height(), image.height());
  }
  ApplyRasterOp(image_, area, op, state_.brush, source ? &s : nullptr);
}

// One effect for every pixel: nothing, a plain fill, or a change of each pixel.
void Player::FillUniform(const QRegion& area, const QRect& dest, quint32 rop) {
  const RasterOp op(rop);
  const RasterOp::Effect effect = op.For(op.UsesPattern() ? state_.brush.color & 0xFFFFFF : 0, 0);
  if (effect.set == 0 && effect.flip == 0xFFFFFF) return;
  if (effect.flip != 0) {
    ApplyEffect(image_, area, effect);
    return;
  }
  painter_.save();
  painter_.setClipRegion(area);
  painter_.setCompositionMode(QPainter::CompositionMode_Source);
  painter_.fillRect(dest, QColor(0xFF000000u | effect.set));
  painter_.restore();
}

}  // namespace picture::metafile::detail
