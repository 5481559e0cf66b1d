#pragma once

#include <cstdint>

namespace core {

// The largest decoded picture we accept, in bytes of 32-bit pixels. A photo
// of 100 megapixels needs 400 MiB, so 1 GiB leaves room and still refuses a
// header that claims an absurd size before anything is allocated.
inline constexpr std::int64_t kMaxDecodedBytes = std::int64_t{1} << 30;

// The largest picture file we read. A 100-megapixel bitmap at 24 bits per
// pixel is about 300 MB.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// The most work a metafile may ask of its player, counted roughly in pixels
// touched (a string, a record and each thing drawn are charged as the pixels
// their cost is worth): about a second or two of drawing, over ten times
// what a real file asks for on the largest picture. A file past it is
// refused rather than keep the window busy.
inline constexpr std::int64_t kMaxMetafileWork = std::int64_t{1} << 31;

// Encoders write a progressive JPEG in about ten scans and libjpeg-turbo's
// own tools refuse more than a few hundred; a file of more scans than this is
// refused.
inline constexpr int kMaxJpegScans = 1000;

// A JPEG of several scans is decoded scan by scan over the whole picture, so
// each scan costs the blocks of 8 × 8 samples of the components it codes,
// whatever data it holds, priced by the JPEG reader at what it costs there
// (jpeg/cost.cpp), in units of about 7.5 ns. A 100-megapixel progressive
// photo costs about 25 million; a file whose scans cost more than this
// (about a second of decoding) is refused.
inline constexpr std::int64_t kMaxJpegScanBlocks = std::int64_t{1} << 27;

// True when a picture of width × height 32-bit pixels is within the limit.
constexpr bool FitsDecodeLimit(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= (std::int64_t{1} << 20) && height <= (std::int64_t{1} << 20) &&
         width * height * 4 <= kMaxDecodedBytes;
}

// The largest side of a picture read as a pick reads it, a few rows and a
// preview at a time: the most a JPEG or a GIF can hold, and bitmaps are
// held to it too. What such a read holds follows the width, never the
// height, and the time it takes follows the file's size (its data is read
// once), so a picture past the decoding limit above is read when its sides
// are within this one.
inline constexpr std::int64_t kMaxPickedSide = 65535;

// True when a picture of width × height can be read as a pick reads it:
// within the decoding limit, or with both sides within kMaxPickedSide. A
// whole decode of it still needs FitsDecodeLimit.
constexpr bool FitsPickLimit(std::int64_t width, std::int64_t height) {
  return FitsDecodeLimit(width, height) ||
         (width > 0 && height > 0 && width <= kMaxPickedSide && height <= kMaxPickedSide);
}

}  // namespace core
