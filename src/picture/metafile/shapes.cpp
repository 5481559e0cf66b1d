// The records that draw lines and shapes with the pen and the brush.

#include <algorithm>
#include <cmath>

#include "picture/metafile/player.h"

namespace picture::metafile::detail {

namespace {

// Filling and stroking even a small path costs microseconds, so each path is
// charged as much as touching thousands of pixels besides the pixels it covers.
constexpr std::int64_t kPathCost = std::int64_t{1} << 13;
// Filling a path costs for every row each of its edges crosses, the more so the
// more edges cross a row (they are sorted along it): measured, about 40 ns an
// edge and row with 20 edges across each row, 170 with 200 and 320 with 2,000.
// A wide pen's outline is filled in the same way, two edges along each segment
// and its ends and joins about the pen's width more. A line one pixel wide
// costs each pixel along it, 9 to 13 ns, and a dashed one about twice that.
constexpr double kEdgeRowCost = 16, kCrossingEdgeCost = 32;
constexpr double kLinePixelCost = 16, kDashedPixelCost = 32;

// What filling edges that cross `edgeRows` rows in all, over `rows` rows, costs.
double FillCost(double edgeRows, double rows) {
  return edgeRows * (kEdgeRowCost + kCrossingEdgeCost * std::log2(1 + edgeRows / std::max(rows, 1.0)));
}

// The outline of a box shape runs through the centres of its edge pixels, so a
// one-pixel pen covers exactly the box and a filled shape without a pen is one
// pixel smaller, as on Windows.
QRectF OutlineRect(const QRect& box) { return QRectF(box.x(), box.y(), box.width() - 1, box.height() - 1); }

}  // namespace

void Player::DrawPath(const QPainterPath& path, bool filled) {
  const double w = InkWidth(state_.pen, T().ScaleX());
  // A pen w pixels wide inks from (w - 1) / 2 before the outline to (w + 1) / 2
  // after it; a fill covers the pixels whose centres it holds.
  const QRectF outline = path.boundingRect();
  QRectF ink = w > 0 ? outline.adjusted(-(w - 1) / 2, -(w - 1) / 2, (w + 1) / 2, (w + 1) / 2) : QRectF();
  if (filled && state_.brush.style != kBsNull) ink = ink.united(outline);
  if (!Charge(kPathCost) || !Reach(ink) || !Charge(PathCost(path, filled, w))) return;
  QPainter& painter = Painter();
  painter.setPen(ToQPen(state_.pen, T().ScaleX()));
  painter.setBrush(filled ? ToQBrush(state_.brush) : QBrush(Qt::NoBrush));
  // Gaps in dashed pens and hatches take the background colour in opaque mode.
  painter.setBackgroundMode(state_.opaqueBk ? Qt::OpaqueMode : Qt::TransparentMode);
  painter.setBackground(QColor(state_.bkColor));
  painter.drawPath(path);
}

// What drawing `path` costs beyond the pixels it covers, by its edges, with a
// pen inking `w` pixels (0 for none), before it is drawn: the rows each edge
// of the fill and of a wide pen's outline crosses, or the pixels along a thin
// pen's lines, all within the picture.
std::int64_t Player::PathCost(const QPainterPath& path, bool filled, double w) const {
  const double rows = image_.height(), columns = image_.width();
  const auto within = [](double v, double limit) { return std::clamp(v, 0.0, limit); };
  double edgeRows = 0, outlineRows = 0, length = 0;
  for (const QPolygonF& polygon : path.toSubpathPolygons()) {
    for (qsizetype i = 1; i < polygon.size(); ++i) {
      const QPointF a = polygon[i - 1], b = polygon[i];
      const double crossed = within(std::max(a.y(), b.y()), rows) - within(std::min(a.y(), b.y()), rows);
      edgeRows += crossed;
      outlineRows += 2 * std::min(crossed + 2 * w, rows);
      length += std::max(std::min(std::abs(b.x() - a.x()), columns), std::min(std::abs(b.y() - a.y()), rows));
    }
  }
  const QRectF box = path.boundingRect();
  double cost = 0;
  if (filled && state_.brush.style != kBsNull)
    cost += FillCost(edgeRows, within(box.bottom(), rows) - within(box.top(), rows));
  if (w > 1) {
    cost += FillCost(outlineRows, within(box.bottom() + w, rows) - within(box.top() - w, rows));
  } else if (w > 0) {
    cost += length * (DrawsDashes(state_.pen) ? kDashedPixelCost : kLinePixelCost);
  }
  return std::int64_t(std::min(cost, 1e18));
}

void Player::MoveTo(const Params& p) { state_.position = QPointF(p.I16(1), p.I16(0)); }

void Player::LineTo(const Params& p) {
  const int x = p.I16(1), y = p.I16(0);
  QPainterPath path;
  path.moveTo(T().Map(state_.position.x(), state_.position.y()));
  path.lineTo(T().Map(x, y));
  state_.position = QPointF(x, y);
  DrawPath(path, false);
}

QPolygonF Player::ReadPoints(const Params& p, qsizetype word, qsizetype count) const {
  p.Need(word + 2 * count);
  QPolygonF points;
  points.reserve(count);
  for (qsizetype i = 0; i < count; ++i) points.append(T().Map(p.I16(word + 2 * i), p.I16(word + 2 * i + 1)));
  return points;
}

void Player::Poly(const Params& p, bool closed) {
  const qsizetype count = p.U16(0);
  const QPolygonF points = ReadPoints(p, 1, count);
  if (count < 2 || !Charge(count)) return;
  QPainterPath path;
  path.setFillRule(state_.winding ? Qt::WindingFill : Qt::OddEvenFill);
  path.addPolygon(points);
  if (closed) path.closeSubpath();
  DrawPath(path, closed);
}

void Player::Polyline(const Params& p) { Poly(p, false); }
void Player::Polygon(const Params& p) { Poly(p, true); }

void Player::PolyPolygon(const Params& p) {
  const qsizetype polygons = p.U16(0);
  p.Need(1 + polygons);
  qsizetype word = 1 + polygons;
  QPainterPath path;
  path.setFillRule(state_.winding ? Qt::WindingFill : Qt::OddEvenFill);
  for (qsizetype i = 0; i < polygons; ++i) {
    const qsizetype count = p.U16(1 + i);
    const QPolygonF points = ReadPoints(p, word, count);
    word += 2 * count;
    if (count < 2) continue;
    path.addPolygon(points);
    path.closeSubpath();
  }
  if (!Charge(word)) return;
  DrawPath(path, true);
}

void Player::Rectangle(const Params& p) {
  BoxShape(kRectangle, p.I16(3), p.I16(2), p.I16(1), p.I16(0), 0, 0);
}
void Player::Ellipse(const Params& p) { BoxShape(kEllipse, p.I16(3), p.I16(2), p.I16(1), p.I16(0), 0, 0); }
void Player::RoundRect(const Params& p) {
  BoxShape(kRoundRect, p.I16(5), p.I16(4), p.I16(3), p.I16(2), p.I16(1), p.I16(0));
}

void Player::BoxShape(quint16 function, int l, int t, int r, int b, int cornerW, int cornerH) {
  const QRect box = T().Box(l, t, r, b);
  if (box.width() <= 0 || box.height() <= 0) return;
  const QRectF outline = OutlineRect(box);
  QPainterPath path;
  if (function == kRectangle) {
    path.addRect(outline);
  } else if (function == kEllipse) {
    path.addEllipse(outline);
  } else {
    const double rx = std::min(std::abs(cornerW * T().ScaleX()) / 2, outline.width() / 2);
    const double ry = std::min(std::abs(cornerH * T().ScaleY()) / 2, outline.height() / 2);
    path.addRoundedRect(outline, rx, ry, Qt::AbsoluteSize);
  }
  DrawPath(path, true);
}

void Player::Arc(const Params& p) { ArcShape(kArc, p); }
void Player::Pie(const Params& p) { ArcShape(kPie, p); }
void Player::Chord(const Params& p) { ArcShape(kChord, p); }

void Player::ArcShape(quint16 function, const Params& p) {
  const QRect box = T().Box(p.I16(7), p.I16(6), p.I16(5), p.I16(4));
  if (box.width() <= 1 || box.height() <= 1) return;
  const QRectF outline = OutlineRect(box);
  const QPointF c = outline.center();
  const double rx = outline.width() / 2, ry = outline.height() / 2;
  // Qt's arc angles are parametric on the ellipse, so the radial points are
  // scaled to the unit circle first. Windows draws counterclockwise on the device.
  const auto angle = [&](QPointF q) {
    return std::atan2(-(q.y() - c.y()) / ry, (q.x() - c.x()) / rx) * 180 / M_PI;
  };
  const double start = angle(T().Map(p.I16(3), p.I16(2)));
  const double end = angle(T().Map(p.I16(1), p.I16(0)));
  double span = std::fmod(end - start + 720, 360);
  if (span <= 1e-9) span = 360;
  QPainterPath path;
  if (function == kPie) {
    path.moveTo(c);
    path.arcTo(outline, start, span);
    path.closeSubpath();
  } else {
    path.arcMoveTo(outline, start);
    path.arcTo(outline, start, span);
    if (function == kChord) path.closeSubpath();
  }
  DrawPath(path, function != kArc);
}

void Player::SetPixel(const Params& p) {
  const QPointF d = T().Map(p.I16(3), p.I16(2));
  const QPoint at(int(d.x()), int(d.y()));
  if (!Reach(QRectF(at, QSizeF(1, 1)))) return;
  if (!image_.Held().contains(at) || (state_.clip && !state_.clip->contains(at))) return;
  image_.Line(at.y())[at.x()] = Resolve(p.U32(0), SelectedPalette());
}

}  // namespace picture::metafile::detail
