// Feeds arbitrary bytes to the GIF reader as an open file, the way the
// picture loader hands it one. It must give a picture or throw
// picture::DecodeError; never crash, hang, leak or allocate without bound.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "picture/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!file) return 0;
  try {
    const QImage image = picture::gif::Decode(file);
    // Every pixel is defined: reading them all lets the sanitizers see it.
    volatile QRgb sum = 0;
    for (int y = 0; y < image.height() && y < 64; ++y)
      for (int x = 0; x < image.width() && x < 64; ++x) sum = sum + image.pixel(x, y);
  } catch (const picture::DecodeError&) {
  }
  std::fclose(file);
  return 0;
}
