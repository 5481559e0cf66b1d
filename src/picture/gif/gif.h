#pragma once

#include <QImage>
#include <cstdio>

#include "picture/decode.h"

namespace picture::gif {

// Decodes the first picture of a GIF file, open at its start, onto its
// logical screen. The screen outside the picture, the picture's
// transparent colour and the rows of a file that ends inside the picture
// are transparent; an index past the colour table's end is black. The same
// file gives the same pixels every time. The result is Format_RGB32 when
// every pixel is opaque, Format_ARGB32 otherwise. The screen and the
// picture are checked against the decoding limit before the pixels are
// allocated, and the file is read in small blocks, so a file of many
// frames costs no more than its first. Minimum code sizes of 0 to 12 are
// read (0 as 1; at 12 every code is a colour index), and data that breaks
// off (a code past the table) ends the picture as a cut file does. Throws
// DecodeError for a file with no picture, a code size past 12, or headers
// that are broken or cut.
QImage Decode(std::FILE* file);

}  // namespace picture::gif
