#pragma once

#include <QImage>
#include <vector>

#include "core/input.h"
#include "picture/decode.h"

namespace picture::gif {

// Decodes the first picture of a GIF file, read from its start, onto its
// logical screen. The screen outside the picture, the picture's
// transparent colour and the rows of a file that ends inside the picture
// are transparent; an index past the colour table's end is black. The same
// file gives the same pixels every time. The result is Format_RGB32 when
// every pixel is opaque, Format_ARGB32 otherwise. The screen is checked
// against the decoding limit before the pixels are allocated (the calls
// below, which hold a few rows, take any screen a GIF can have), a picture
// past the screen costs one row of itself, and the file is read in blocks of bounded size, so a file of many
// frames costs no more than its first. Minimum code sizes of 0 to 12 are
// read (0 as 1; at 12 every code is a colour index), and data that breaks
// off (a code past the table) ends the picture as a cut file does. Throws
// DecodeError for a file with no picture, a code size past 12, or headers
// that are broken or cut.
QImage Decode(core::Input& file);

// The logical screen's size, from the headers up to the first picture;
// throws DecodeError for headers that Decode refuses.
QSize Size(core::Input& file);

// Only the rows `rows` (sorted, unique, each below the screen's height) of
// what Decode gives, pixel for pixel, in Format_ARGB32: an image of
// rows.size() rows of the screen's width (the null image for no rows). The
// whole picture is decoded through, interlaced or not, and only those rows
// are kept. Throws DecodeError as Decode does.
QImage DecodeRows(core::Input& file, const std::vector<int>& rows);

// Only the pixels of DecodeRows(file, rows) in the columns `columns`
// (sorted, each below the screen's width), in one pass and holding one row
// of the screen besides: an image of columns.size() × rows.size() (the null
// image when either is empty). Throws DecodeError as Decode does.
QImage DecodeSampled(core::Input& file, const std::vector<int>& rows, const std::vector<int>& columns);

}  // namespace picture::gif
