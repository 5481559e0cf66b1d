/*
 * Turns a metafile's font record and string bytes into what Qt can draw. LayOut builds the font
 * with MakeFont, splits the bytes with Characters, and decodes them through the player's
 * TextDecoder, one character at a time when a spacing array places them. Sizes arrive in logical
 * units and leave as whole pixels, held within fixed bounds.
 */
#include "picture/metafile/text.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace picture::metafile::detail {

namespace {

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
  // The file's own face goes first, so the substitute serves only where that face is not
  // installed.
  if (!f.face.isEmpty()) families << f.face;
  const QString substitute = SubstituteFace(f.face);
  if (!substitute.isEmpty()) families << substitute;
  if (!families.isEmpty()) font.setFamilies(families);
  static constexpr QFont::StyleHint kHints[] = {QFont::AnyStyle,   QFont::Serif,   QFont::SansSerif,
                                                QFont::TypeWriter, QFont::Cursive, QFont::Decorative};
  // The family is in the high four bits: 0x31 gives 3, TypeWriter. Values outside 1 to 5 get no
  // hint, but both branches turn antialiasing off.
  const int family = (f.pitchAndFamily & 0xF0) >> 4;
  if (family >= 1 && family <= 5) {
    font.setStyleHint(kHints[family], QFont::NoAntialias);
  } else {
    font.setStyleStrategy(QFont::NoAntialias);
  }
}

// Clamping before the cast keeps huge heights within int, and the floor of 1 matters because Qt
// refuses a pixel size of zero.
int FontPixels(double wanted) { return int(std::clamp(std::round(wanted), 1.0, double(kMaxFontPixels))); }

}  // namespace

// Stateless, so a lead byte cut off at the end of one string is not carried into the next.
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
    // A lead byte that ends the string counts as one byte, so start + length never passes the end;
    // LayOut indexes its spacing array on that.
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
    // Scales the size by wanted / cell: for 20 wanted and a cell measured at 25, 20 * 20 / 25 = 16
    // pixels, whose cell is about 20.
    if (cell > 0) font.setPixelSize(FontPixels(wanted * wanted / cell));
  }
  font.setWeight(QFont::Weight(f.weight <= 0 ? 400 : std::clamp(f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeOut);
  if (f.width != 0) {
    // Measured after size, weight and italic are set, since each can change the average. A width
    // of 6 at scale 2 over an average of 8 gives a stretch of 150 percent.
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

}  // namespace picture::metafile::detail
