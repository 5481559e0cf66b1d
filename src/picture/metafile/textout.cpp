// The records that make and draw text: CreateFontIndirect, TextOut and
// ExtTextOut.

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "picture/metafile/player.h"
#include "picture/metafile/text.h"

namespace picture::metafile::detail {

namespace {

constexpr quint16 kTaUpdateCp = 0x0001, kTaRight = 0x0002, kTaCenter = 0x0006, kTaBottom = 0x0008,
                  kTaBaseline = 0x0018;
constexpr quint16 kEtoOpaque = 0x0002, kEtoClipped = 0x0004, kEtoPdy = 0x2000;
// Laying out and drawing a string costs tens of microseconds whatever its length,
// and each piece drawn on its own (a character placed by the spacing array) a few,
// so each is charged as much as drawing thousands of pixels.
constexpr std::int64_t kStringCost = std::int64_t{1} << 15;
constexpr std::int64_t kPieceCost = std::int64_t{1} << 12;
constexpr std::int64_t kByteCost = 64;
constexpr int kMaxCachedGlyphPixels = 64;
// Making a font asks the system's font matching, which for a face the system
// does not have takes about half a millisecond (measured 460 to 650 µs a
// font on a quiet machine, about twice that on a loaded one, where 2,048 of
// them kept the window busy for 2 s); the toolkit keeps what it matched, so
// a font made again costs little. Priced as on the loaded machine.
constexpr std::int64_t kFontCost = std::int64_t{1} << 21;

}  // namespace

void Player::CreateFont(const Params& p) {
  const uchar* b = p.Bytes(0, 18);
  Font font;
  font.height = qint16(ReadU16(b));
  font.width = qint16(ReadU16(b + 2));
  font.escapement = qint16(ReadU16(b + 4));
  font.weight = qint16(ReadU16(b + 8));
  font.italic = b[10] != 0;
  font.underline = b[11] != 0;
  font.strikeOut = b[12] != 0;
  font.charset = b[13];
  font.pitchAndFamily = b[17];
  // Writers often store only as much of the face name as it needs.
  const qsizetype room = std::min<qsizetype>(32, p.BytesFrom(9));
  const auto* face = reinterpret_cast<const char*>(p.Bytes(9, room));
  const qsizetype length = std::find(face, face + room, '\0') - face;
  font.face = text_.Decode(QByteArray(face, length), font.charset);
  objects_.Add(font);
}

void Player::TextOut(const Params& p) {
  const qsizetype length = p.U16(0);
  const qsizetype words = (length + 1) / 2;
  const QByteArray bytes(reinterpret_cast<const char*>(p.Bytes(1, length)), length);
  DrawText(p.I16(2 + words), p.I16(1 + words), bytes, {}, 0, std::nullopt);
}

void Player::ExtTextOut(const Params& p) {
  const int y = p.I16(0), x = p.I16(1);
  const qsizetype length = p.U16(2);
  const quint16 options = p.U16(3);
  qsizetype word = 4;
  std::optional<QRect> box;
  if (options & (kEtoOpaque | kEtoClipped)) {
    box = T().Box(p.I16(4), p.I16(5), p.I16(6), p.I16(7));
    word = 8;
  }
  const QByteArray bytes(reinterpret_cast<const char*>(p.Bytes(word, length)), length);
  word += (length + 1) / 2;
  // The spacing array is optional: one entry a byte, or an x and y pair a byte.
  std::vector<int> dx;
  const qsizetype step = options & kEtoPdy ? 2 : 1;
  if (length > 0 && p.Words() - word >= length * step) {
    dx.reserve(std::size_t(length));
    for (qsizetype i = 0; i < length; ++i) dx.push_back(p.I16(word + i * step));
  }
  DrawText(x, y, bytes, dx, options, box);
}

// Charges the font the text is drawn in when it has not been made yet, before
// it is made; whether the budget allows it.
bool Player::ChargeFont() {
  const Font& f = state_.font;
  FontKey key{f.face,      f.pitchAndFamily, f.height,     f.width,      f.weight,        f.italic,
              f.underline, f.strikeOut,      T().ScaleX(), T().ScaleY(), state_.charExtra};
  return !madeFonts_.insert(std::move(key)).second || Charge(kFontCost);
}

Player::TextRun Player::LayOut(const QByteArray& bytes, const std::vector<int>& dx) {
  const double scaleX = T().ScaleX();
  TextRun run{MakeFont(state_.font, scaleX, T().ScaleY(), state_.charExtra), {}, 0, 0, 0, 0, 0};
  const QFontMetricsF metrics(run.font);
  const quint8 charset = state_.font.charset;
  const auto characters = Characters(bytes, charset == kShiftJisCharset);
  run.glyphs = std::int64_t(characters.size());
  run.glyphWidth = metrics.maxWidth();
  if (!dx.empty()) {
    for (const auto& [start, n] : characters) {
      run.pieces.push_back({text_.Decode(bytes.mid(start, n), charset), run.width});
      for (qsizetype i = start; i < start + n; ++i) run.width += dx[std::size_t(i)] * scaleX;
      run.width = std::clamp(run.width, -kCoordLimit, kCoordLimit);
    }
  } else {
    run.pieces.push_back({text_.Decode(bytes, charset), 0});
    run.width = metrics.horizontalAdvance(run.pieces.back().text);
  }
  run.ascent = metrics.ascent();
  run.descent = metrics.descent();
  return run;
}

// The text's cell relative to its reference point, as the alignment places it.
QRectF Player::Cell(const TextRun& run) const {
  double left = 0, baseline = run.ascent;
  if ((state_.textAlign & kTaCenter) == kTaRight) left = -run.width;
  if ((state_.textAlign & kTaCenter) == kTaCenter) left = -run.width / 2;
  if ((state_.textAlign & kTaBaseline) == kTaBaseline) baseline = 0;
  if ((state_.textAlign & kTaBaseline) == kTaBottom) baseline = -run.descent;
  return QRectF(left, baseline - run.ascent, run.width, run.ascent + run.descent);
}

void Player::DrawText(int x, int y, const QByteArray& bytes, const std::vector<int>& dx, quint16 options,
                      const std::optional<QRect>& box) {
  if (box && (options & kEtoOpaque) && Reach(*box)) Painter().fillRect(*box, QColor(state_.bkColor));
  if (bytes.isEmpty() || !Charge(kStringCost + std::int64_t(bytes.size()) * kByteCost) || !ChargeFont())
    return;
  const bool updateCp = state_.textAlign & kTaUpdateCp;
  const QPointF logical = updateCp ? state_.position : QPointF(x, y);
  const TextRun run = LayOut(bytes, dx);
  const QRectF cell = Cell(run);
  const QPointF origin = T().Map(logical.x(), logical.y());
  QTransform place;
  place.translate(origin.x(), origin.y());
  place.rotate(-state_.font.escapement / 10.0);
  if (measuring_) {
    Reach(place.mapRect(cell.normalized()));
  } else if (Charge(TextCost(run, cell))) {
    PaintText(run, cell, place, box && (options & kEtoClipped) ? box : std::nullopt);
  }
  if (updateCp && (state_.textAlign & kTaCenter) != kTaCenter) {
    // The current position moves along the (maybe turned) baseline.
    const double advance = (state_.textAlign & kTaCenter) == kTaRight ? -run.width : run.width;
    const double turn = state_.font.escapement / 10.0 * M_PI / 180;
    const auto [sx, sy] = T().Scales();
    state_.position += QPointF(advance * std::cos(turn) / sx, -advance * std::sin(turn) / sy);
  }
}

// What drawing a laid-out string costs: its cell (the background), each glyph's
// box whatever the spacing puts it (glyphs drawn over each other cost each),
// and each piece drawn on its own; none more than the whole picture.
std::int64_t Player::TextCost(const TextRun& run, const QRectF& cell) const {
  const double picture = double(image_.width()) * image_.height();
  const double height = std::abs(cell.height());
  const double background = std::min(std::abs(run.width) * height, picture);
  const double glyph = std::min(std::max(run.glyphWidth, height) * height, picture);
  return std::int64_t(background) + std::int64_t(glyph) * run.glyphs +
         std::int64_t(run.pieces.size()) * kPieceCost;
}

void Player::PaintText(const TextRun& run, const QRectF& cell, const QTransform& place,
                       const std::optional<QRect>& clip) {
  QPainter& painter = Painter();
  painter.save();
  if (clip) painter.setClipRegion(Drawn(CurrentClip().intersected(*clip)));
  painter.setTransform(place);
  painter.setBackgroundMode(Qt::TransparentMode);
  if (state_.opaqueBk) painter.fillRect(cell, QColor(state_.bkColor));
  painter.setFont(run.font);
  painter.setPen(QColor(state_.textColor));
  const double baseline = cell.top() + run.ascent;
  // Turned glyphs larger than the raster engine caches are rendered whole for
  // each character before they are clipped, which for a font thousands of pixels
  // high takes seconds; as outlines only their visible part is filled.
  const bool turned = state_.font.escapement % 3600 != 0 && run.font.pixelSize() > kMaxCachedGlyphPixels;
  for (const TextPiece& piece : run.pieces) {
    const QPointF at(cell.left() + piece.x, baseline);
    if (!turned) {
      painter.drawText(at, piece.text);
      continue;
    }
    QPainterPath outline;
    outline.addText(at, run.font, piece.text);
    painter.fillPath(outline, QColor(state_.textColor));
  }
  painter.restore();
}

}  // namespace picture::metafile::detail
