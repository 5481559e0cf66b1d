#pragma once

#include <QImage>
#include <cstdio>

#include "picture/decode.h"

namespace picture::jpeg {

// Decodes a whole JPEG file, already open and positioned at its start, into
// a 32-bit image turned upright by the file's EXIF orientation. The size in
// the frame header is checked against the decode limit before the pixels
// are allocated; so, for a file of several scans (progressive ones among
// them), is the picture together with the coefficients it is read into
// first. A file that ends before its last scan (or whose Huffman-coded data
// stops short of its picture) is an error, not a picture with a grey
// bottom; it is refused as soon as the decoder reaches its end. Throws
// DecodeError for such a file, a broken one, a kind of JPEG not read (12-bit,
// lossless, hierarchical, an unknown colour form), one past the limit, and
// when memory is short.
QImage Decode(std::FILE* file);

}  // namespace picture::jpeg
