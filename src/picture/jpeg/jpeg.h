#pragma once

#include <QImage>
#include <vector>

#include "core/input.h"
#include "picture/decode.h"

namespace picture::jpeg {

// Each decode below reads `in` from its start. Inputs of their own over one
// descriptor (which they read by position) may be decoded at once, each on
// a thread of its own.

// Decodes a whole JPEG file into a 32-bit image turned upright by the
// file's EXIF orientation. The size in the frame header is checked against
// the decode limit before the pixels are allocated; so, for a file of several scans (progressive ones among
// them), is the picture together with the coefficients it is read into
// first. A file that ends before its last scan (or whose Huffman-coded data
// stops short of its picture) is an error, not a picture with a grey
// bottom; it is refused as soon as the decoder reaches its end. Throws
// DecodeError for such a file, a broken one, a kind of JPEG not read (12-bit,
// lossless, hierarchical, an unknown colour form), one past the limit, and
// when memory is short.
QImage Decode(core::Input& in);

// The decodes below throw DecodeError as Decode does.

// The size of the picture turned upright, read from the file's headers.
// Refuses, as the decodes below would, a file whose headers are broken, of
// a kind not read, or that needs more memory than the decoding limit before
// its first row (a file of several scans is first read whole into its
// coefficients); a file of one scan needs no more than a few of its rows.
QSize UprightSize(core::Input& in);

// The rows `rows` (sorted, unique, each below the upright height) of the
// upright picture, pixel for pixel those of Decode: an image of rows.size()
// rows of the upright width. Only the stored rows that hold them go through
// the inverse DCT (for a quarter turn, which makes stored columns upright
// rows, every stored row does and those columns are kept); the rest of the
// file is still decoded to its end, so that a file broken or cut anywhere is
// refused as Decode refuses it.
QImage DecodeRows(core::Input& in, const std::vector<int>& rows);

// The upright picture decoded at the smallest of the DCT's scales (an
// eighth to all of it) no smaller than `box`, or than the picture where it
// is smaller than the box.
QImage DecodePreview(core::Input& in, QSize box);

}  // namespace picture::jpeg
