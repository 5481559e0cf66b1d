#pragma once
// The program's colour and its one conversion to and from the toolkit's.

#include <QRgb>
#include <cstdint>

namespace picture {

// A colour as the forms store it: red in the low byte, then green, then blue
// (0x00BBGGRR). -1 stands for a position outside a picture. A metafile's
// colour reference is laid out the same way.
using Colour = std::int32_t;

// The opaque toolkit colour of `colour`; the byte above blue is ignored.
inline QRgb ToRgb(std::uint32_t colour) {
  return qRgb(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

// The colour of a toolkit pixel; its alpha is dropped.
inline Colour FromRgb(QRgb rgb) { return Colour(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16); }

}  // namespace picture
