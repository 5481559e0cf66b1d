#include "picture/metafile/objects.h"

#include <cmath>

#include "picture/metafile/dib.h"
#include "picture/metafile/player.h"

namespace picture::metafile::detail {

namespace {

constexpr quint16 kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsAlternate = 8;

// Pattern brushes are small tiles; a file may create thousands of them.
constexpr std::int64_t kMaxPatternPixels = std::int64_t{256} * 256;
constexpr std::int64_t kMaxStoredPatternPixels = std::int64_t{1} << 22;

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

void ObjectTable::Add(Object object) {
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
  if (index < 0 || index >= int(slots_.size()) || !slots_[std::size_t(index)]) return;
  slots_[std::size_t(index)].reset();
  free_.push(index);
}

QPen ToQPen(const Pen& pen, double scale) {
  const quint16 kind = pen.style & 0x000F;
  if (kind == kPsNull) return Qt::NoPen;
  const double width = std::min(std::round(pen.width * scale), kMaxPenWidth);
  QPen q{QColor(pen.color)};
  if (width <= 1) {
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
      return QBrush(QColor(brush.color), brush.hatch < 6 ? kHatches[brush.hatch] : Qt::SolidPattern);
    }
    case kBsPattern:
      if (!brush.pattern.isNull()) return QBrush(brush.pattern);
      return QBrush(QColor(brush.color));
    default:
      return QBrush(QColor(brush.color));
  }
}

// --- The records that create, select and delete objects -------------------------

void Player::CreatePen(const Params& p) { objects_.Add(Pen{p.U16(0), p.I16(1), p.Color(3)}); }

void Player::CreateBrush(const Params& p) {
  Brush brush;
  brush.style = p.U16(0);
  brush.color = p.Color(1);
  brush.hatch = p.U16(3);
  objects_.Add(brush);
}

void Player::CreatePatternBrush(const Params& p) {
  const std::optional<RecordDib> bitmap = BitmapOf(kDibCreatePatternBrush, p);
  const std::int64_t pixels = bitmap ? bitmap->layout.Pixels() : 0;
  if (!bitmap || pixels > kMaxPatternPixels || storedPatternPixels_ + pixels > kMaxStoredPatternPixels ||
      !Charge(pixels)) {
    objects_.Add(std::monostate{});
    return;
  }
  storedPatternPixels_ += pixels;
  Brush brush;
  brush.style = kBsPattern;
  brush.pattern = DecodeDib(bitmap->layout, bitmap->data, bitmap->size).image;
  objects_.Add(brush);
}

void Player::CreateUndrawn(const Params&) { objects_.Add(std::monostate{}); }

void Player::SelectObject(const Params& p) {
  const Object* object = objects_.Get(p.U16(0));
  if (!object) return;
  if (const auto* pen = std::get_if<Pen>(object)) state_.pen = *pen;
  if (const auto* brush = std::get_if<Brush>(object)) state_.brush = *brush;
  if (const auto* font = std::get_if<Font>(object)) state_.font = *font;
}

void Player::DeleteObject(const Params& p) { objects_.Remove(p.U16(0)); }

}  // namespace picture::metafile::detail
