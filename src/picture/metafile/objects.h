#pragma once

// The drawing objects a metafile creates (pens, brushes, fonts, palettes;
// regions take a slot but are not drawn with) and the table that holds them.

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QRgb>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <variant>
#include <vector>

namespace picture::metafile::detail {

inline constexpr quint16 kPsNull = 5;
inline constexpr quint16 kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3;
inline constexpr double kMaxPenWidth = 1 << 16;

// A pen's or brush's `ref` is its colour as the record gives it (a COLORREF,
// which may name a palette entry); `color` is what that stands for under the
// palette selected, resolved again whenever the selected palette changes.
struct Pen {
  quint16 style = 0;
  int width = 0;
  quint32 ref = 0x000000;
  QRgb color = qRgb(0, 0, 0);
};

struct Brush {
  quint16 style = kBsSolid;
  quint32 ref = 0xFFFFFF;
  QRgb color = qRgb(255, 255, 255);
  quint16 hatch = 0;
  QImage pattern;  // Format_ARGB32 (alpha 255 where defined), for kBsPattern
};

struct Font {
  int height = 0, width = 0, escapement = 0, weight = 0;
  bool italic = false, underline = false, strikeOut = false;
  quint8 charset = 0, pitchAndFamily = 0;
  QString face;
};

inline constexpr quint8 kPcReserved = 0x01;

struct PaletteEntry {
  QRgb color;  // opaque
  quint8 flags;
};

// A logical palette. The records that change a palette change the one selected,
// so the table and the drawing state share it.
struct Palette {
  std::vector<PaletteEntry> entries;
};
using SharedPalette = std::shared_ptr<Palette>;

// The palette a device context has before a file selects one: the twenty
// colours Windows keeps in every palette.
const Palette& DefaultPalette();

// Entry `index` of `palette`, black past its end.
QRgb PaletteColour(const Palette& palette, int index);

// The colour a COLORREF stands for: one with 0x01 in its high byte
// (PALETTEINDEX) takes the entry of its low 16 bits from `palette`; any other
// (PALETTERGB's 0x02 among them) is the RGB of its low three bytes.
QRgb Resolve(quint32 ref, const Palette& palette);

// std::monostate stands for the objects that take a slot but are not drawn with:
// regions, bitmap pattern brushes we cannot read.
using Object = std::variant<std::monostate, Pen, Brush, Font, SharedPalette>;

// The metafile's object table: a created object takes the lowest free slot. It
// never holds more than the header's count (at most 65535) of slots.
class ObjectTable {
 public:
  explicit ObjectTable(int capacity) : capacity_(capacity) {}

  // A full table drops the object, as Windows did when a file declared too few.
  void Add(Object object);
  // The object in a slot, or null for an empty or unknown slot.
  const Object* Get(int index) const;
  void Remove(int index);

 private:
  int capacity_;
  std::vector<std::optional<Object>> slots_;
  std::priority_queue<int, std::vector<int>, std::greater<>> free_;
};

// The pen as Qt draws it, `scale` picture pixels a logical unit.
QPen ToQPen(const Pen& pen, double scale);
// Whether the pen, drawn one pixel wide, draws dashes or dots.
bool DrawsDashes(const Pen& pen);
// The width in pixels a pen inks, 0 for the null pen.
double InkWidth(const Pen& pen, double scale);
QBrush ToQBrush(const Brush& brush);

}  // namespace picture::metafile::detail
