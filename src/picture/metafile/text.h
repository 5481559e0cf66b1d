#pragma once

// Text: the character sets a metafile's strings come in, and the fonts they are
// drawn with.

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringDecoder>
#include <utility>
#include <vector>

#include "picture/metafile/objects.h"

namespace picture::metafile::detail {

inline constexpr quint8 kShiftJisCharset = 128;
inline constexpr int kMaxFontPixels = 16384;

// Decodes strings of the Shift-JIS character set, and of every other as Windows-1252.
class TextDecoder {
 public:
  TextDecoder();
  QString Decode(const QByteArray& bytes, quint8 charset);

 private:
  QStringDecoder sjis_, ansi_;
};

// Splits a string into characters, each (start, length) of one or two bytes: a
// Shift-JIS lead byte takes the byte after it.
std::vector<std::pair<qsizetype, qsizetype>> Characters(const QByteArray& bytes, bool doubleByte);

// The font a metafile font asks for, `scaleX` and `scaleY` picture pixels a logical
// unit, with `charExtra` logical units between characters. Its pixel size is at
// most kMaxFontPixels.
QFont MakeFont(const Font& f, double scaleX, double scaleY, int charExtra);

}  // namespace picture::metafile::detail
