/*
 * Turns a metafile's pens, brushes and colour references into their Qt counterparts, and keeps the
 * numbered slots its objects live in. ToQPen and ToQBrush read only the resolved `color`, so
 * Resolve must have run against the selected palette before they are called. The slot table stands
 * apart from this: Remove puts a slot number on a min-heap, and Add takes from that heap before it
 * grows the table.
 */
#include "picture/metafile/objects.h"

#include <cmath>

#include "picture/colour.h"

namespace picture::metafile::detail {

namespace {

constexpr quint16 kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsAlternate = 8;

// Qt counts dash lengths in pen widths, so these are pixels only on a one-pixel pen. Solid and
// unknown kinds keep the pen's solid line.
void SetThinDashes(QPen& q, quint16 kind) {
  // Windows' own dash lengths in pixels; wide pens are always solid there.
  switch (kind) {
    case kPsDash:
      q.setDashPattern({18, 6});
      break;
    case kPsDot:
      q.setDashPattern({3, 3});
      break;
    case kPsDashDot:
      q.setDashPattern({9, 6, 3, 6});
      break;
    case kPsDashDotDot:
      q.setDashPattern({9, 3, 3, 3, 3, 3});
      break;
    case kPsAlternate:
      q.setDashPattern({1, 1});
      break;
    default:
      break;
  }
}

Qt::PenCapStyle CapStyle(quint16 style) {
  switch (style & 0x0F00) {
    case 0x0100:
      return Qt::SquareCap;
    case 0x0200:
      return Qt::FlatCap;
    default:
      return Qt::RoundCap;
  }
}

Qt::PenJoinStyle JoinStyle(quint16 style) {
  switch (style & 0xF000) {
    case 0x1000:
      return Qt::BevelJoin;
    case 0x2000:
      return Qt::MiterJoin;
    default:
      return Qt::RoundJoin;
  }
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette kDefault = [] {
    static constexpr QRgb kColours[20] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
        0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    Palette palette;
    for (QRgb c : kColours) palette.entries.push_back({0xFF000000u | c, 0});
    return palette;
  }();
  return kDefault;
}

QRgb PaletteColour(const Palette& palette, int index) {
  if (index < 0 || index >= int(palette.entries.size())) return qRgb(0, 0, 0);
  return palette.entries[std::size_t(index)].color;
}

QRgb Resolve(quint32 ref, const Palette& palette) {
  // 0x01000005 gives entry 5; 0x02000005 goes to ToRgb instead.
  if (ref >> 24 == 0x01) return PaletteColour(palette, int(ref & 0xFFFF));
  return ToRgb(ref);
}

void ObjectTable::Add(Object object) {
  // Freed slots all lie below slots_.size(), so reusing the smallest before appending gives the
  // lowest free slot.
  if (!free_.empty()) {
    slots_[std::size_t(free_.top())] = std::move(object);
    free_.pop();
  } else if (int(slots_.size()) < capacity_) {
    slots_.emplace_back(std::move(object));
  }
}

const Object* ObjectTable::Get(int index) const {
  if (index < 0 || index >= int(slots_.size()) || !slots_[std::size_t(index)]) return nullptr;
  return &*slots_[std::size_t(index)];
}

void ObjectTable::Remove(int index) {
  // Skipping a slot that is already empty keeps its number from entering free_ twice, which would
  // hand one slot to two objects.
  if (index < 0 || index >= int(slots_.size()) || !slots_[std::size_t(index)]) return;
  slots_[std::size_t(index)].reset();
  free_.push(index);
}

QPen ToQPen(const Pen& pen, double scale) {
  const quint16 kind = pen.style & 0x000F;
  if (kind == kPsNull) return Qt::NoPen;
  // Rounding comes before the thin test: width 3 at scale 0.4 is 1.2, rounds to 1 and is drawn
  // thin. Zero and negative widths end up thin too.
  const double width = std::min(std::round(pen.width * scale), kMaxPenWidth);
  QPen q{QColor(pen.color)};
  if (width <= 1) {
    // Width 0 is Qt's cosmetic pen, one pixel wide under any painter transform.
    q.setWidth(0);
    q.setCapStyle(Qt::FlatCap);
    SetThinDashes(q, kind);
    return q;
  }
  q.setWidthF(width);
  q.setCapStyle(CapStyle(pen.style));
  q.setJoinStyle(JoinStyle(pen.style));
  return q;
}

bool DrawsDashes(const Pen& pen) {
  switch (pen.style & 0x000F) {
    case kPsDash:
    case kPsDot:
    case kPsDashDot:
    case kPsDashDotDot:
    case kPsAlternate:
      return true;
    default:
      return false;
  }
}

// Must round and cap as ToQPen does, with thin pens counted as one pixel, so that the width
// matches what is drawn.
double InkWidth(const Pen& pen, double scale) {
  if ((pen.style & 0x000F) == kPsNull) return 0;
  return std::max(1.0, std::min(std::round(pen.width * scale), kMaxPenWidth));
}

QBrush ToQBrush(const Brush& brush) {
  switch (brush.style) {
    case kBsNull:
      return Qt::NoBrush;
    case kBsHatched: {
      static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                    Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      // Only hatches 0 to 5 index the table; a larger number paints solid.
      return QBrush(QColor(brush.color), brush.hatch < 6 ? kHatches[brush.hatch] : Qt::SolidPattern);
    }
    case kBsPattern:
      if (!brush.pattern.isNull()) return QBrush(brush.pattern);
      return QBrush(QColor(brush.color));
    default:
      return QBrush(QColor(brush.color));
  }
}

}  // namespace picture::metafile::detail
