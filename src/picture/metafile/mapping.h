#pragma once

// The coordinate transform: from a record's logical units through the file's
// window and viewport to its device space, and from there onto the picture.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cmath>
#include <utility>

namespace picture::metafile::detail {

// Device coordinates are clamped here, well outside any canvas but inside the range
// the raster engine handles exactly.
inline constexpr double kCoordLimit = 1 << 22;

enum MapMode {
  kMmText = 1,
  kMmLoMetric,
  kMmHiMetric,
  kMmLoEnglish,
  kMmHiEnglish,
  kMmTwips,
  kMmIsotropic,
  kMmAnisotropic,
};

// The file's own mapping, as its records set it: window and viewport, the
// viewport in device units.
struct Mapping {
  int mode = kMmAnisotropic;
  QPoint windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
  int deviceInch = 96;  // device units per inch, for the fixed modes

  bool Scalable() const { return mode == kMmIsotropic || mode == kMmAnisotropic; }
  // Device units per logical unit on each axis, with sign.
  std::pair<double, double> Scales() const;
  // Sets a map mode; an unknown mode changes nothing.
  void SetMode(int m);

  // What the records that set the window and viewport do, as Windows does
  // it: an extent changes only in the scalable modes and never becomes 0;
  // origins and scaled extents are clamped (ClampExtent).
  void SetWindowExt(int x, int y);
  void SetViewportExt(int x, int y);
  void OffsetWindowOrg(int dx, int dy);
  void OffsetViewportOrg(int dx, int dy);
  void ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
  void ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
};

// Where device space lands on the picture, axis by axis: pixel = device × scale + offset.
struct Placement {
  double sx = 1, sy = 1, ox = 0, oy = 0;
};

// The picture's size and the transform its records start with.
struct Frame {
  QSize size;
  Mapping mapping;
  Placement placement;
};

// A placeable file: device space is the header's box, in its own units, mapped
// onto a picture of `size`.
Frame BoxFrame(QPoint origin, QPoint extent, int inch, QSize size);
// A file that sets a window extent: device space is the picture, a pixel a unit.
Frame WindowFrame(QPoint windowExt);
// A file sized by what it draws: `bounds` (device units) is the picture.
Frame BoundsFrame(const QRect& bounds);
// `frame` drawn on a picture of `size` instead, stretched on each axis to fill it.
Frame StretchedFrame(const Frame& frame, QSize size);

// The whole transform from logical units to picture pixels.
class Transform {
 public:
  Transform(const Mapping& mapping, const Placement& placement) : m_(mapping), p_(placement) {}

  // A logical point in picture pixels, rounded and clamped to kCoordLimit.
  QPointF Map(double x, double y) const;
  // Picture pixels per logical unit, with sign.
  std::pair<double, double> Scales() const;
  double ScaleX() const { return std::abs(Scales().first); }
  double ScaleY() const { return std::abs(Scales().second); }
  // Picture pixels per device unit, with sign.
  QPointF DeviceScales() const { return {p_.sx, p_.sy}; }
  // The pixels a logical rectangle covers, right and bottom edges excluded.
  QRect Box(double l, double t, double r, double b) const;

 private:
  const Mapping& m_;
  const Placement& p_;
};

// `v` within ±2^30, the range the extents and origins are kept in.
int ClampExtent(long long v);

}  // namespace picture::metafile::detail
