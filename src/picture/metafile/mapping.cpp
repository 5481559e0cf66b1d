/*
 * Carries a metafile's logical coordinates to picture pixels in two linear steps. A Mapping takes
 * them from the window to the viewport, as the file's records set it up, and a placement then
 * takes viewport units to pixels. The Frame builders choose the starting mapping, the placement
 * and the picture size together, and Transform applies both steps to points, lengths and boxes.
 * The scales divide by the window extents, so these must never be 0; the setters below ignore a
 * change that would make them so.
 */
#include "picture/metafile/mapping.h"

#include <algorithm>
#include <cmath>

namespace picture::metafile::detail {

// The isotropic mode uses the smaller magnitude on both axes but keeps each sign, so the axes'
// directions survive: scales of 2 and -3 become 2 and -2.
std::pair<double, double> Mapping::Scales() const {
  double sx = double(viewportExt.x()) / windowExt.x();
  double sy = double(viewportExt.y()) / windowExt.y();
  if (mode == kMmIsotropic) {
    const double m = std::min(std::abs(sx), std::abs(sy));
    sx = std::copysign(m, sx);
    sy = std::copysign(m, sy);
  }
  return {sx, sy};
}

// Reads deviceInch, which must therefore be set beforehand. With an inch of 96, kMmLoMetric maps
// 254 units to 96 across and -96 down. An unknown mode changes nothing.
void Mapping::SetMode(int m) {
  // The fixed modes have y growing upwards; their units are measured against the
  // device's own inch. The scalable modes keep the extents of the mode before them,
  // as Windows does.
  int units = 0;
  switch (m) {
    case kMmText:
      windowExt = viewportExt = QPoint(1, 1);
      break;
    case kMmLoMetric:
      units = 254;
      break;
    case kMmHiMetric:
      units = 2540;
      break;
    case kMmLoEnglish:
      units = 100;
      break;
    case kMmHiEnglish:
      units = 1000;
      break;
    case kMmTwips:
      units = 1440;
      break;
    case kMmIsotropic:
    case kMmAnisotropic:
      break;
    default:
      return;
  }
  if (units) {
    windowExt = QPoint(units, units);
    viewportExt = QPoint(deviceInch, -deviceInch);
  }
  mode = m;
}

Frame BoxFrame(QPoint origin, QPoint extent, int inch, QSize size) {
  // The box is the window and the viewport alike, so a file that sets neither
  // draws in the box's units; viewport records are read in those units too.
  Frame frame;
  frame.size = size;
  frame.mapping.windowOrg = frame.mapping.viewportOrg = origin;
  frame.mapping.windowExt = frame.mapping.viewportExt = extent;
  frame.mapping.deviceInch = inch;
  // The offset cancels the scaled origin. With origin x 100, extent 2000 and width 200, sx is 0.1
  // and ox is -10, so x 100 lands on pixel 0 and x 2100 on 200.
  frame.placement.sx = double(size.width()) / extent.x();
  frame.placement.sy = double(size.height()) / extent.y();
  frame.placement.ox = -origin.x() * frame.placement.sx;
  frame.placement.oy = -origin.y() * frame.placement.sy;
  return frame;
}

// The viewport takes the window's size without its signs, so a negative extent mirrors its axis: a
// window of (300, -200) gives a 300 by 200 picture with scales 1 and -1.
Frame WindowFrame(QPoint windowExt) {
  Frame frame;
  frame.size = QSize(std::abs(windowExt.x()), std::abs(windowExt.y()));
  frame.mapping.windowExt = windowExt;
  frame.mapping.viewportExt = QPoint(frame.size.width(), frame.size.height());
  return frame;
}

// Shifts the bounds' top left corner to pixel 0: bounds that start at (-20, 5) get offsets of 20
// and -5.
Frame BoundsFrame(const QRect& bounds) {
  Frame frame;
  frame.size = bounds.size();
  frame.placement.ox = -bounds.x();
  frame.placement.oy = -bounds.y();
  return frame;
}

Frame StretchedFrame(const Frame& frame, QSize size) {
  Frame stretched = frame;
  stretched.size = size;
  const double kx = double(size.width()) / frame.size.width(),
               ky = double(size.height()) / frame.size.height();
  // Offsets are added after scaling, so they must grow by the same factors. The mapping stays as
  // it was, and the records play alike at either size.
  stretched.placement = {frame.placement.sx * kx, frame.placement.sy * ky, frame.placement.ox * kx,
                         frame.placement.oy * ky};
  return stretched;
}

QPointF Transform::Map(double x, double y) const {
  const auto [sx, sy] = m_.Scales();
  const double dx = ((x - m_.windowOrg.x()) * sx + m_.viewportOrg.x()) * p_.sx + p_.ox;
  const double dy = ((y - m_.windowOrg.y()) * sy + m_.viewportOrg.y()) * p_.sy + p_.oy;
  // Rounding to whole pixels comes first, then the clamp, which bounds the values before Box
  // converts them to int.
  return QPointF(std::clamp(std::round(dx), -kCoordLimit, kCoordLimit),
                 std::clamp(std::round(dy), -kCoordLimit, kCoordLimit));
}

std::pair<double, double> Transform::Scales() const {
  const auto [sx, sy] = m_.Scales();
  return {sx * p_.sx, sy * p_.sy};
}

// Sorts the corners, so a mirrored axis still gives a width and height of 0 or more. Corners at x
// 30 and 10 give left 10 and width 20; the far edge itself is outside.
QRect Transform::Box(double l, double t, double r, double b) const {
  const QPointF a = Map(l, t), c = Map(r, b);
  const int x0 = int(std::min(a.x(), c.x())), x1 = int(std::max(a.x(), c.x()));
  const int y0 = int(std::min(a.y(), c.y())), y1 = int(std::max(a.y(), c.y()));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

int ClampExtent(long long v) { return int(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); }

namespace {

// An extent is set only in the scalable modes, and never to 0.
void SetExtent(bool scalable, QPoint& extent, int x, int y) {
  // A zero on one axis drops the whole change, the other axis included.
  if (!scalable || x == 0 || y == 0) return;
  extent = QPoint(x, y);
}

void Offset(QPoint& origin, int dx, int dy) {
  origin = QPoint(ClampExtent(static_cast<long long>(origin.x()) + dx),
                  ClampExtent(static_cast<long long>(origin.y()) + dy));
}

// An extent is scaled only in the scalable modes, and a scale that makes it 0
// (or divides by 0) changes nothing.
void ScaleExtent(bool scalable, QPoint& extent, int xNum, int xDenom, int yNum, int yDenom) {
  if (!scalable || xDenom == 0 || yDenom == 0) return;
  // Multiplies before dividing, in 64 bits, so 100 scaled by 1/3 gives 33. An extent of 3 scaled
  // by 1/4 truncates to 0, and then neither axis changes.
  const int x = ClampExtent(static_cast<long long>(extent.x()) * xNum / xDenom);
  const int y = ClampExtent(static_cast<long long>(extent.y()) * yNum / yDenom);
  if (x != 0 && y != 0) extent = QPoint(x, y);
}

}  // namespace

// The mode is tested at the moment of the call, so an extent given in a fixed mode is lost, not
// kept for a later scalable one.
void Mapping::SetWindowExt(int x, int y) { SetExtent(Scalable(), windowExt, x, y); }
void Mapping::SetViewportExt(int x, int y) { SetExtent(Scalable(), viewportExt, x, y); }
// Origins, unlike extents, move in every mode.
void Mapping::OffsetWindowOrg(int dx, int dy) { Offset(windowOrg, dx, dy); }
void Mapping::OffsetViewportOrg(int dx, int dy) { Offset(viewportOrg, dx, dy); }
void Mapping::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
  ScaleExtent(Scalable(), windowExt, xNum, xDenom, yNum, yDenom);
}
void Mapping::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
  ScaleExtent(Scalable(), viewportExt, xNum, xDenom, yNum, yDenom);
}

}  // namespace picture::metafile::detail
