#include "picture/metafile/text.h"

#include <QFontMetricsF>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "picture/metafile/player.h"

namespace picture::metafile::detail {

namespace {

constexpr quint16 kTaUpdateCp = 0x0001, kTaRight = 0x0002, kTaCenter = 0x0006, kTaBottom = 0x0008,
                  kTaBaseline = 0x0018;
constexpr quint16 kEtoOpaque = 0x0002, kEtoClipped = 0x0004, kEtoPdy = 0x2000;
// Laying out and drawing a string costs tens of microseconds whatever its length,
// so each string is charged as much as drawing thousands of pixels.
constexpr std::int64_t kStringCost = std::int64_t{1} << 14;
constexpr std::int64_t kByteCost = 64;
constexpr int kMaxCachedGlyphPixels = 64;

QString SubstituteFace(const QString& face) {
  // Japanese clip art names the Windows fonts; the IPA fonts are their usual stand-ins.
  const bool proportional = face.contains(u'P') || face.contains(QChar(0xFF30));
  if (face.contains(QStringLiteral("明朝")) || face.contains(QStringLiteral("Mincho"), Qt::CaseInsensitive))
    return proportional ? QStringLiteral("IPAPMincho") : QStringLiteral("IPAMincho");
  if (face.contains(QStringLiteral("ゴシック")) ||
      face.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive))
    return proportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic");
  return {};
}

void SetFamily(QFont& font, const Font& f) {
  QStringList families;
  if (!f.face.isEmpty()) families << f.face;
  const QString substitute = SubstituteFace(f.face);
  if (!substitute.isEmpty()) families << substitute;
  if (!families.isEmpty()) font.setFamilies(families);
  static constexpr QFont::StyleHint kHints[] = {QFont::AnyStyle,   QFont::Serif,   QFont::SansSerif,
                                                QFont::TypeWriter, QFont::Cursive, QFont::Decorative};
  const int family = (f.pitchAndFamily & 0xF0) >> 4;
  if (family >= 1 && family <= 5) {
    font.setStyleHint(kHints[family], QFont::NoAntialias);
  } else {
    font.setStyleStrategy(QFont::NoAntialias);
  }
}

int FontPixels(double wanted) { return int(std::clamp(std::round(wanted), 1.0, double(kMaxFontPixels))); }

}  // namespace

TextDecoder::TextDecoder()
    : sjis_("Shift_JIS", QStringConverter::Flag::Stateless),
      ansi_("windows-1252", QStringConverter::Flag::Stateless) {}

QString TextDecoder::Decode(const QByteArray& bytes, quint8 charset) {
  QStringDecoder& decoder = charset == kShiftJisCharset ? sjis_ : ansi_;
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  return decoder.decode(bytes);
}

std::vector<std::pair<qsizetype, qsizetype>> Characters(const QByteArray& bytes, bool doubleByte) {
  std::vector<std::pair<qsizetype, qsizetype>> chars;
  for (qsizetype i = 0; i < bytes.size();) {
    const uchar b = uchar(bytes[i]);
    const bool lead = doubleByte && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
    const qsizetype n = lead && i + 1 < bytes.size() ? 2 : 1;
    chars.emplace_back(i, n);
    i += n;
  }
  return chars;
}

QFont MakeFont(const Font& f, double scaleX, double scaleY, int charExtra) {
  QFont font;
  SetFamily(font, f);
  // A negative height is the em size, a positive one the whole cell; 0 asks for
  // the usual 12 points.
  const double wanted = f.height == 0 ? 16.0 : std::abs(f.height) * scaleY;
  font.setPixelSize(FontPixels(wanted));
  if (f.height > 0) {
    const double cell = QFontMetricsF(font).height();
    if (cell > 0) font.setPixelSize(FontPixels(wanted * wanted / cell));
  }
  font.setWeight(QFont::Weight(f.weight <= 0 ? 400 : std::clamp(f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeOut);
  if (f.width != 0) {
    const double average = QFontMetricsF(font).averageCharWidth();
    if (average > 0) {
      const double stretch = 100 * std::abs(f.width) * scaleX / average;
      font.setStretch(int(std::clamp(std::round(stretch), 1.0, 4000.0)));
    }
  }
  if (charExtra != 0) {
    font.setLetterSpacing(QFont::AbsoluteSpacing,
                          std::clamp(charExtra * scaleX, -double(kMaxFontPixels), double(kMaxFontPixels)));
  }
  return font;
}

// --- The records that make and draw text ---------------------------------------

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

Player::TextRun Player::LayOut(const QByteArray& bytes, const std::vector<int>& dx) {
  const double scaleX = T().ScaleX();
  TextRun run{MakeFont(state_.font, scaleX, T().ScaleY(), state_.charExtra), {}, 0, 0, 0};
  const QFontMetricsF metrics(run.font);
  const quint8 charset = state_.font.charset;
  if (!dx.empty()) {
    for (const auto& [start, n] : Characters(bytes, charset == kShiftJisCharset)) {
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
  if (bytes.isEmpty() || !Charge(kStringCost + std::int64_t(bytes.size()) * kByteCost)) return;
  const bool updateCp = state_.textAlign & kTaUpdateCp;
  const QPointF logical = updateCp ? state_.position : QPointF(x, y);
  const TextRun run = LayOut(bytes, dx);
  const QRectF cell = Cell(run);
  const QPointF origin = T().Map(logical.x(), logical.y());
  QTransform place;
  place.translate(origin.x(), origin.y());
  place.rotate(-state_.font.escapement / 10.0);
  const double area = std::min(std::abs(run.width) * cell.height(), double(image_.width()) * image_.height());
  if (measuring_) {
    Reach(place.mapRect(cell.normalized()));
  } else if (Charge(std::int64_t(area))) {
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

void Player::PaintText(const TextRun& run, const QRectF& cell, const QTransform& place,
                       const std::optional<QRect>& clip) {
  QPainter& painter = Painter();
  painter.save();
  if (clip) painter.setClipRegion(CurrentClip().intersected(*clip));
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
