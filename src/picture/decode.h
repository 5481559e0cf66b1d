#pragma once
// What the picture readers share: their error, its common causes, and the
// picture they fill.

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/error.h"

namespace picture {

// Thrown by every reader (bitmap, GIF, JPEG, metafile) for a picture that
// cannot be decoded; what() is a short Japanese cause ending in "。", fit to
// follow the operation and the file's name in a message. The loader turns it
// into core::Error.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The cause for a picture whose claimed size passes the decoding limit, with
// `why` (a sentence without its "。") when the limit needs explaining.
inline std::string TooLarge(std::int64_t width, std::int64_t height, const std::string& why = "") {
  return "画像が大きすぎます（" + std::to_string(width) + " × " + std::to_string(height) + " ピクセル" +
         (why.empty() ? "" : "。" + why) + "）。";
}

// A width × height picture of 32-bit pixels, every one 0 (transparent black),
// in `format` (Format_ARGB32 or Format_RGB32). The memory comes zeroed from
// the system, so pixels a reader never writes cost no memory until they are
// read. Throws DecodeError when memory is short.
inline QImage NewImage(int width, int height, QImage::Format format) {
  const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
  void* pixels = std::calloc(bytes, 1);
  if (!pixels) throw DecodeError(core::kMemoryShort);
  QImage image(
      static_cast<uchar*>(pixels), width, height, qsizetype(width) * 4, format, [](void* p) { std::free(p); },
      pixels);
  if (image.isNull()) {
    std::free(pixels);
    throw DecodeError(core::kMemoryShort);
  }
  return image;
}

}  // namespace picture
