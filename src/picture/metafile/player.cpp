#include "picture/metafile/player.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/limits.h"
#include "core/stop.h"
#include "picture/metafile/dib.h"

namespace picture::metafile::detail {

namespace {

constexpr std::size_t kMaxSavedStates = 1024;
// A file of more records than this, or that asks for more work than the budget,
// is refused, so that no file keeps the loader busy for long.
constexpr std::int64_t kMaxRecords = 4'000'000;
constexpr std::int64_t kWorkBudget = core::kMaxMetafileWork;
constexpr std::int64_t kRecordCost = 16;
// A clipping region of more rectangles than this is refused, and so is one whose
// rectangles times its height pass kMaxClipSpans: the raster engine keeps room
// for a span of each rectangle on every row the region covers, so a few thousand
// slivers over a tall picture would cost more memory than the picture itself.
constexpr int kMaxClipRects = 1024;
constexpr std::int64_t kMaxClipSpans = std::int64_t{1} << 20;
// Pattern brushes are small tiles; a file may create thousands of them.
constexpr std::int64_t kMaxPatternPixels = std::int64_t{256} * 256;
constexpr std::int64_t kMaxStoredPatternPixels = std::int64_t{1} << 22;
// A palette has at most 65535 entries, and a real file one or two palettes of
// 256; entries past this many in all, made or grown, refuse the file.
constexpr std::int64_t kMaxStoredPaletteEntries = std::int64_t{1} << 20;

// A palette entry as a record holds it: red, green, blue, then its flags.
PaletteEntry EntryAt(const Params& p, qsizetype word) {
  const quint16 redGreen = p.U16(word), blueFlags = p.U16(word + 1);
  return {qRgb(redGreen & 0xFF, redGreen >> 8, blueFlags & 0xFF), quint8(blueFlags >> 8)};
}

}  // namespace

// The records the player acts on; every other record is skipped.
const Player::Entry Player::kEntries[] = {
    {kSetWindowOrg, &Player::SetWindowOrg},
    {kSetWindowExt, &Player::SetWindowExt},
    {kSetViewportOrg, &Player::SetViewportOrg},
    {kSetViewportExt, &Player::SetViewportExt},
    {kOffsetWindowOrg, &Player::OffsetWindowOrg},
    {kOffsetViewportOrg, &Player::OffsetViewportOrg},
    {kScaleWindowExt, &Player::ScaleWindowExt},
    {kScaleViewportExt, &Player::ScaleViewportExt},
    {kSetMapMode, &Player::SetMapMode},
    {kSetBkMode, &Player::SetBkMode},
    {kSetBkColor, &Player::SetBkColor},
    {kSetTextColor, &Player::SetTextColor},
    {kSetTextAlign, &Player::SetTextAlign},
    {kSetPolyFillMode, &Player::SetPolyFillMode},
    {kSetTextCharExtra, &Player::SetTextCharExtra},
    {kCreatePenIndirect, &Player::CreatePen},
    {kCreateBrushIndirect, &Player::CreateBrush},
    {kCreateFontIndirect, &Player::CreateFont},
    {kDibCreatePatternBrush, &Player::CreatePatternBrush},
    {kCreatePalette, &Player::CreatePalette},
    {kSelectPalette, &Player::SelectPalette},
    {kSetPalEntries, &Player::SetPalEntries},
    {kAnimatePalette, &Player::AnimatePalette},
    {kResizePalette, &Player::ResizePalette},
    {kCreatePatternBrush, &Player::CreateUndrawn},
    {kCreateRegion, &Player::CreateUndrawn},
    {kSelectObject, &Player::SelectObject},
    {kDeleteObject, &Player::DeleteObject},
    {kSaveDc, &Player::SaveDc},
    {kRestoreDc, &Player::RestoreDc},
    {kIntersectClipRect, &Player::IntersectClipRect},
    {kExcludeClipRect, &Player::ExcludeClipRect},
    {kSelectClipRegion, &Player::SelectClipRegion},
    {kOffsetClipRgn, &Player::OffsetClipRgn},
    {kMoveTo, &Player::MoveTo},
    {kLineTo, &Player::LineTo},
    {kPolyline, &Player::Polyline},
    {kPolygon, &Player::Polygon},
    {kPolyPolygon, &Player::PolyPolygon},
    {kRectangle, &Player::Rectangle},
    {kEllipse, &Player::Ellipse},
    {kRoundRect, &Player::RoundRect},
    {kArc, &Player::Arc},
    {kPie, &Player::Pie},
    {kChord, &Player::Chord},
    {kSetPixel, &Player::SetPixel},
    {kTextOut, &Player::TextOut},
    {kExtTextOut, &Player::ExtTextOut},
    {kPatBlt, &Player::PatBlt},
    {kStretchDib, &Player::StretchDib},
    {kDibStretchBlt, &Player::DibStretchBlt},
    {kDibBitBlt, &Player::DibBitBlt},
    {kSetDibToDev, &Player::SetDibToDev},
};

const Player::Entry* Player::Find(quint16 function) {
  // Each function has its own low byte, so the table is indexed by it.
  static const std::array<const Entry*, 256> kByLowByte = [] {
    std::array<const Entry*, 256> table{};
    for (const Entry& e : kEntries) table[e.function & 0xFF] = &e;
    return table;
  }();
  const Entry* entry = kByLowByte[function & 0xFF];
  return entry && entry->function == function ? entry : nullptr;
}

Player::Player(Canvas& canvas, const Frame& frame, int objectCapacity)
    : image_(canvas), measuring_(canvas.isNull()), placement_(frame.placement), objects_(objectCapacity) {
  state_.mapping = frame.mapping;
  if (measuring_) return;
  painter_.begin(&image_.Image());
  if (!image_.Whole()) painter_.setClipRegion(image_.Held());
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

Player::~Player() {
  if (painter_.isActive()) painter_.end();
}

void Player::Play(quint16 function, const Params& p) {
  if (++records_ > kMaxRecords || !Charge(kRecordCost)) Fail(kTooCostly);
  if (const Entry* entry = Find(function)) (this->*entry->play)(p);
  // A handler whose work would pass the budget has not done it.
  if (work_ > kWorkBudget) Fail(kTooCostly);
}

QRect Player::Bounds() const {
  if (bounds_.isEmpty()) return {};
  const int left = int(std::floor(bounds_.left())), top = int(std::floor(bounds_.top()));
  return QRect(left, top, int(std::ceil(bounds_.right())) - left, int(std::ceil(bounds_.bottom())) - top);
}

// --- Budget, reach and clipping -------------------------------------------------

bool Player::Charge(std::int64_t cost) {
  core::ThrowIfStopped();
  work_ += std::max<std::int64_t>(cost, 0);
  return work_ <= kWorkBudget;
}

// Called with the pixels a drawing will touch before it is drawn: while measuring
// it widens the bounds (within the clipping) and answers false, so that nothing
// is painted; while painting it charges the visible part and answers whether the
// budget allows the drawing.
bool Player::Reach(const QRectF& pixels) {
  if (measuring_) {
    QRectF r = pixels.normalized();
    if (state_.clip) r = r.intersected(QRectF(state_.clip->boundingRect()));
    if (!r.isEmpty()) bounds_ = bounds_.united(r);
    return false;
  }
  const QRectF visible = pixels.normalized().intersected(QRectF(image_.rect()));
  return Charge(visible.isEmpty() ? 1
                                  : std::int64_t(visible.width() + 1) * std::int64_t(visible.height() + 1));
}

QRect Player::Whole() const {
  if (!measuring_) return image_.rect();
  const int limit = int(kCoordLimit);
  return QRect(-limit, -limit, 2 * limit, 2 * limit);
}

QRegion Player::CurrentClip() const { return state_.clip ? *state_.clip : QRegion(Whole()); }

// Clipping records come in long runs, and the raster engine does real work for
// each clip it is given, so the painter gets the clip only when it next draws.
void Player::SyncClip() { clipDirty_ = true; }

QPainter& Player::Painter() {
  if (clipDirty_) {
    if (state_.clip) {
      Charge(std::int64_t(state_.clip->rectCount()) * state_.clip->boundingRect().height());
      painter_.setClipRegion(Drawn(*state_.clip));
    } else if (image_.Whole()) {
      painter_.setClipping(false);
    } else {
      painter_.setClipRegion(image_.Held());
    }
    clipDirty_ = false;
  }
  return painter_;
}

QRegion Player::Drawn(const QRegion& area) const {
  return image_.Whole() ? area : area.intersected(image_.Held());
}

void Player::SetClip(QRegion clip) {
  const std::int64_t spans = std::int64_t(clip.rectCount()) * clip.boundingRect().height();
  if (clip.rectCount() > kMaxClipRects || (!measuring_ && spans > kMaxClipSpans)) Fail(kTooLarge);
  Charge(clip.rectCount());
  state_.clip = std::move(clip);
  SyncClip();
}

void Player::IntersectClipRect(const Params& p) {
  SetClip(CurrentClip().intersected(T().Box(p.I16(3), p.I16(2), p.I16(1), p.I16(0))));
}

void Player::ExcludeClipRect(const Params& p) {
  SetClip(CurrentClip().subtracted(T().Box(p.I16(3), p.I16(2), p.I16(1), p.I16(0))));
}

void Player::SelectClipRegion(const Params&) {
  // Regions are not kept, so selecting one (or none) lifts the clipping.
  state_.clip.reset();
  SyncClip();
}

void Player::OffsetClipRgn(const Params& p) {
  if (!state_.clip) return;
  const auto [sx, sy] = T().Scales();
  const double ox = std::clamp(std::round(p.I16(1) * sx), -kCoordLimit, kCoordLimit);
  const double oy = std::clamp(std::round(p.I16(0) * sy), -kCoordLimit, kCoordLimit);
  SetClip(state_.clip->translated(int(ox), int(oy)).intersected(Whole()));
}

// --- State ------------------------------------------------------------------------

void Player::SetBkMode(const Params& p) { state_.opaqueBk = p.U16(0) == 2; }
void Player::SetBkColor(const Params& p) {
  state_.bkRef = p.U32(0);
  Recolour();
}
void Player::SetTextColor(const Params& p) {
  state_.textRef = p.U32(0);
  Recolour();
}
void Player::SetTextAlign(const Params& p) { state_.textAlign = p.U16(0); }
void Player::SetPolyFillMode(const Params& p) { state_.winding = p.U16(0) == 2; }
void Player::SetTextCharExtra(const Params& p) { state_.charExtra = p.I16(0); }

void Player::SaveDc(const Params&) {
  // Saves past the cap are counted, not kept, so restores still pair up.
  if (saved_.size() < kMaxSavedStates) {
    saved_.push_back(state_);
  } else {
    ++unsavedDepth_;
  }
}

void Player::RestoreDc(const Params& p) {
  const int which = p.I16(0);
  const std::int64_t depth = std::int64_t(saved_.size()) + unsavedDepth_;
  // Negative counts back from the latest save; positive names the nth save.
  const std::int64_t target = which < 0 ? depth + which : which - 1;
  if (which == 0 || target < 0 || target >= depth) return;
  if (target >= std::int64_t(saved_.size())) {
    unsavedDepth_ = target - std::int64_t(saved_.size());
    return;
  }
  unsavedDepth_ = 0;
  state_ = std::move(saved_[std::size_t(target)]);
  saved_.resize(std::size_t(target));
  // The palette may have changed since the save.
  Recolour();
  SyncClip();
}

// --- Mapping ----------------------------------------------------------------------

void Player::SetWindowOrg(const Params& p) { state_.mapping.windowOrg = QPoint(p.I16(1), p.I16(0)); }
void Player::SetViewportOrg(const Params& p) { state_.mapping.viewportOrg = QPoint(p.I16(1), p.I16(0)); }
void Player::SetWindowExt(const Params& p) { state_.mapping.SetWindowExt(p.I16(1), p.I16(0)); }
void Player::SetViewportExt(const Params& p) { state_.mapping.SetViewportExt(p.I16(1), p.I16(0)); }
void Player::OffsetWindowOrg(const Params& p) { state_.mapping.OffsetWindowOrg(p.I16(1), p.I16(0)); }
void Player::OffsetViewportOrg(const Params& p) { state_.mapping.OffsetViewportOrg(p.I16(1), p.I16(0)); }
void Player::ScaleWindowExt(const Params& p) {
  state_.mapping.ScaleWindowExt(p.I16(3), p.I16(2), p.I16(1), p.I16(0));
}
void Player::ScaleViewportExt(const Params& p) {
  state_.mapping.ScaleViewportExt(p.I16(3), p.I16(2), p.I16(1), p.I16(0));
}
void Player::SetMapMode(const Params& p) { state_.mapping.SetMode(p.U16(0)); }

// --- Objects ----------------------------------------------------------------------

// Pens and brushes keep their colour as the record gives it: it is resolved
// when they are selected, against the palette selected then.
void Player::CreatePen(const Params& p) {
  Pen pen;
  pen.style = p.U16(0);
  pen.width = p.I16(1);
  pen.ref = p.U32(3);
  objects_.Add(pen);
}

void Player::CreateBrush(const Params& p) {
  Brush brush;
  brush.style = p.U16(0);
  brush.ref = p.U32(1);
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
  brush.pattern = DecodeDib(bitmap->layout, bitmap->data, bitmap->size, SelectedPalette()).image;
  objects_.Add(brush);
}

void Player::CreateUndrawn(const Params&) { objects_.Add(std::monostate{}); }

void Player::SelectObject(const Params& p) {
  const Object* object = objects_.Get(p.U16(0));
  if (!object) return;
  if (const auto* pen = std::get_if<Pen>(object)) state_.pen = *pen;
  if (const auto* brush = std::get_if<Brush>(object)) state_.brush = *brush;
  if (const auto* font = std::get_if<Font>(object)) state_.font = *font;
  Recolour();
}

void Player::DeleteObject(const Params& p) { objects_.Remove(p.U16(0)); }

// --- Palettes -------------------------------------------------------------------
//
// A colour that names a palette entry takes it from the palette selected when
// it is drawn with. Changing a palette changes the one selected, so every
// colour of the drawing state is resolved again after each change.

void Player::CreatePalette(const Params& p) {
  // The first word is the palette's version (0x0300).
  const int count = p.U16(1);
  p.Need(2 + 2 * qsizetype(count));
  StorePaletteEntries(count);
  auto palette = std::make_shared<Palette>();
  palette->entries.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) palette->entries.push_back(EntryAt(p, 2 + 2 * qsizetype(i)));
  objects_.Add(std::move(palette));
}

void Player::SelectPalette(const Params& p) {
  const Object* object = objects_.Get(p.U16(0));
  const auto* palette = object ? std::get_if<SharedPalette>(object) : nullptr;
  if (!palette) return;
  state_.palette = *palette;
  Recolour();
}

void Player::SetPalEntries(const Params& p) { ChangeEntries(p, false); }

// Only the entries kept for animation (PC_RESERVED) change.
void Player::AnimatePalette(const Params& p) { ChangeEntries(p, true); }

// Entries from the first word's index on, as many as the second word says.
void Player::ChangeEntries(const Params& p, bool reservedOnly) {
  if (!state_.palette) return;  // the default palette is not the file's to change
  std::vector<PaletteEntry>& entries = state_.palette->entries;
  const int start = p.U16(0), count = p.U16(1);
  Charge(count);
  for (int i = 0; i < count && start + i < int(entries.size()); ++i) {
    PaletteEntry& entry = entries[std::size_t(start) + std::size_t(i)];
    if (reservedOnly && !(entry.flags & kPcReserved)) continue;
    const PaletteEntry given = EntryAt(p, 2 + 2 * qsizetype(i));
    entry = reservedOnly ? PaletteEntry{given.color, entry.flags} : given;
  }
  Recolour();
}

// Entries a palette gains are black.
void Player::ResizePalette(const Params& p) {
  if (!state_.palette) return;
  std::vector<PaletteEntry>& entries = state_.palette->entries;
  const int count = p.U16(0);
  StorePaletteEntries(std::max(0, count - int(entries.size())));
  entries.resize(std::size_t(count), PaletteEntry{qRgb(0, 0, 0), 0});
  Recolour();
}

void Player::StorePaletteEntries(std::int64_t count) {
  storedPaletteEntries_ += count;
  if (storedPaletteEntries_ > kMaxStoredPaletteEntries) Fail(kTooLarge);
  Charge(count);
}

const Palette& Player::SelectedPalette() const { return state_.palette ? *state_.palette : DefaultPalette(); }

void Player::Recolour() {
  const Palette& palette = SelectedPalette();
  state_.pen.color = Resolve(state_.pen.ref, palette);
  state_.brush.color = Resolve(state_.brush.ref, palette);
  state_.textColor = Resolve(state_.textRef, palette);
  state_.bkColor = Resolve(state_.bkRef, palette);
}

}  // namespace picture::metafile::detail
