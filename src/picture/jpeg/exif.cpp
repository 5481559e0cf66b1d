/*
 * Searches the saved APP1 markers for Exif data and reads the orientation from its first TIFF
 * directory, falling back to 1.
 */
#include "picture/jpeg/exif.h"

#include <cstdint>
#include <cstring>

namespace picture::jpeg::detail {

namespace {

std::uint16_t Read16(const JOCTET* p, bool bigEndian) {
  return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

std::uint32_t Read32(const JOCTET* p, bool bigEndian) {
  return bigEndian ? std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

}  // namespace

int ExifOrientation(const jpeg_saved_marker_ptr markers) {
  for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 14) continue;
    const JOCTET* d = m->data;
    if (std::memcmp(d, "Exif\0\0", 6) != 0) continue;
    const JOCTET* tiff = d + 6;
    const std::size_t size = m->data_length - 6;
    bool big;
    if (tiff[0] == 'M' && tiff[1] == 'M')
      big = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
      big = false;
    else
      continue;
    const std::uint32_t ifd = Read32(tiff + 4, big);
    // The length check above leaves size at least 8, so size - 2 cannot wrap; the two-byte entry
    // count must fit.
    if (ifd > size - 2 || ifd < 8) continue;
    const std::uint16_t count = Read16(tiff + ifd, big);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Twelve-byte entries follow the count: with ifd 8, entry 1 starts at 22.
      const std::size_t entry = ifd + 2 + std::size_t{12} * i;
      if (entry + 12 > size) break;
      if (Read16(tiff + entry, big) == 0x0112) {
        // A 16-bit value fills the first two bytes of the four-byte value field, in either byte
        // order.
        const int value = Read16(tiff + entry + 8, big);
        return value >= 1 && value <= 8 ? value : 1;
      }
    }
  }
  return 1;
}

}  // namespace picture::jpeg::detail
