#pragma once

#include <QImage>
#include <vector>

#include "core/input.h"
#include "picture/decode.h"
#include "picture/source.h"

namespace picture::gif {

// Decodes the first picture of a GIF file, read from its start, onto its
// logical screen. The screen outside the picture, the picture's
// transparent colour and the rows of a file that ends inside the picture
// are transparent; an index past the colour table's end is black. The same
// file gives the same pixels every time. The result is Format_RGB32 when
// every pixel is opaque, Format_ARGB32 otherwise. The screen is checked
// against the decoding limit before the pixels are allocated (DecodePick
// below, which holds a few rows, takes any screen a GIF can have), a
// picture past the screen costs one row of itself, and the file is read in
// blocks of bounded size, so a file of many frames costs no more than its
// first. Minimum code sizes of 0 to 12 are read (0 as 1; at 12 every code
// is a colour index), and data that breaks off (a code past the table)
// ends the picture as a cut file does. Throws DecodeError for a file with
// no picture, a code size past 12, or headers that are broken or cut.
QImage Decode(core::Input& file);

// The logical screen's size, from the headers up to the first picture;
// throws DecodeError for headers that Decode refuses.
QSize Size(core::Input& file);

// What a pick keeps of what Decode gives, pixel for pixel, in one pass over
// the file, in Format_ARGB32: the rows `rows` whole, and the preview of the
// rows `previewRows` at the columns `previewColumns` (see PickRows; each
// list sorted and unique, and below the screen's height or width). The
// pixels of the rows that neither keeps are never written: the LZW strings
// only move the position on over them, so the time follows the file's
// codes, and the memory what is kept and one row of the screen. Throws
// DecodeError as Decode does.
Source::Pick DecodePick(core::Input& file, const std::vector<int>& rows, const std::vector<int>& previewRows,
                        const std::vector<int>& previewColumns);

}  // namespace picture::gif
