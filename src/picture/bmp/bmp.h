#pragma once

#include <QImage>
#include <vector>

#include "picture/bmp/dib.h"
#include "picture/decode.h"

namespace picture::bmp {

// Decodes a Windows or OS/2 bitmap: OS/2 1.x and 2.x headers and Windows
// headers of 40, 52, 56, 108 and 124 bytes; 1, 2, 4, 8, 16, 24 and 32 bits
// per pixel; palettes of any length up to the depth's; rows bottom-up or
// top-down; RLE4 and RLE8; bit fields of any width and position, each
// channel scaled exactly to 8 bits. `in` is at the bitmap's start and holds
// in.Size() bytes.
//
// The result is Format_RGB32 when every pixel is opaque, Format_ARGB32
// (straight alpha) otherwise. Every pixel is defined: pixels a run-length
// bitmap leaves unset (by deltas, early ends of lines or of the bitmap, or
// a file that ends early) are transparent, a palette index past the
// palette's end is opaque black, and an alpha channel is kept only where
// the header declares one (a 32-bit bitmap without bit fields is opaque).
// An uncompressed bitmap whose rows do not all fit in the file is refused.
// The claimed size is checked against the decoding limit before anything
// is allocated (Size and DecodePick, which hold some rows, take sides up to
// core::kMaxPickedSide past it); the file is read in blocks of bounded size, never whole.
// Throws DecodeError.
QImage Decode(dib::Input& in);

// The bitmap's size, from its headers; throws DecodeError for headers that
// Decode refuses.
QSize Size(dib::Input& in);

// What a pick keeps of what Decode gives, pixel for pixel, in one pass:
// the rows `rows` whole, and the preview of the rows `previewRows` at the
// columns `previewColumns` (see PickRows). The rows of an uncompressed
// bitmap are read at their places, nothing else; a run-length one is read
// through once, writing only those rows. Throws DecodeError as Decode does.
Source::Pick DecodePick(dib::Input& in, const std::vector<int>& rows, const std::vector<int>& previewRows,
                        const std::vector<int>& previewColumns);

}  // namespace picture::bmp
