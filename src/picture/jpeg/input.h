#pragma once

#include "core/input.h"
#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

// The block a JPEG file is read in: large enough that libjpeg's Huffman
// decoder, which takes a slow path whenever fewer than a few kilobytes are
// left in its buffer, seldom does (the library's own 4 KiB blocks cost a
// tenth or more of a photo's decoding).
inline constexpr std::size_t kReadBlock = std::size_t{256} << 10;

// Has the decoder read `in`, which outlives it, from where it stands, and
// read of its APP1 segments only the EXIF orientation.
void ReadFrom(j_decompress_ptr info, core::Input& in);

// The EXIF orientation (1 to 8) of the file the decoder has read the header
// of (see ReadFrom), or 1.
int ExifOrientationRead(j_decompress_ptr info);

}  // namespace picture::jpeg::detail
