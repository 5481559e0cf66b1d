#pragma once

#include <QImage>
#include <QSize>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace picture::jpeg {

// Thrown for a JPEG that cannot be decoded; what() is a Japanese cause.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Decodes a whole JPEG file, already open and positioned at its start, into
// a 32-bit image turned upright by the file's EXIF orientation. The size in
// the frame header is checked against the decode limit before the pixels
// are allocated; so, for a file of several scans (progressive ones among
// them), is the picture together with the coefficients it is read into
// first. A file that ends before its last scan (or whose Huffman-coded data
// stops short of its picture) is an error, not a picture with a grey
// bottom; it is refused as soon as the decoder reaches its end.
QImage Decode(std::FILE* file);

}  // namespace picture::jpeg
