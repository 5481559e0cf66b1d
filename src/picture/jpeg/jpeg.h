#pragma once

#include <QImage>
#include <vector>

#include "core/input.h"
#include "picture/decode.h"
#include "picture/source.h"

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

// What the file's headers say: the size of the picture turned upright, and
// whether it is coded in several scans (progressive ones among them), which
// are read whole before the first row comes out.
struct ScanForm {
  QSize size;
  bool scans = false;
};
// Refuses, as the decodes below would, a file whose headers are broken, of
// a kind not read, or of several scans whose pick would hold more than its
// bound (see DecodeScans); a file of one scan needs no more than a few of
// its rows.
ScanForm ReadForm(core::Input& in);

// The rows `rows` (sorted, unique, each below the upright height) of the
// upright picture, pixel for pixel those of Decode: an image of rows.size()
// rows of the upright width. Only the stored rows that hold them go through
// the inverse DCT (for a quarter turn, which makes stored columns upright
// rows, every stored row does and those columns are kept); the rest of the
// file is still decoded to its end, so that a file broken or cut anywhere is
// refused as Decode refuses it.
QImage DecodeRows(core::Input& in, const std::vector<int>& rows);

// Which lines of a side of `side` pixels a preview for a box side of
// `boxSide` samples (Source::PreviewLines).
using PreviewLines = std::vector<int> (*)(int side, int boxSide);

// For a file of several scans, what a pick asks, from one decoder: the rows
// `rows` as DecodeRows gives them, and for a box of `box` pixels (none when
// empty) the upright picture at an eighth from its blocks' DC coefficients
// (each pixel a block's mean), thinned by `lines`; a null preview where an
// eighth is smaller than the box. It holds of the coefficients only those
// of the block rows the rows need and each block's DC (see
// coefficients.h), and refuses a file whose pick would hold more than
// 256 MiB before it takes the memory.
Source::Pick DecodeScans(core::Input& in, const std::vector<int>& rows, QSize box, PreviewLines lines);

// The upright picture decoded at the smallest of the DCT's scales (an
// eighth to all of it) no smaller than `box`, or than the picture where it
// is smaller than the box; thinned by `lines` as its rows come where that
// is still far larger than the box, so that it is never held whole.
QImage DecodePreview(core::Input& in, QSize box, PreviewLines lines);

}  // namespace picture::jpeg
