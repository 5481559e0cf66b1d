#pragma once
// What a file costs before its first row: the picture and, for a file of
// several scans, the coefficients it is read whole into, both held to the
// decoding limit; and the scans' work, held to its bounds as it is done.

#include <cstdint>

#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

// The most a pick of a file of several scans may hold in its decoder: its
// coefficient store (see coefficients.h), the rows and the preview. A file
// that would need more is refused before the memory is taken.
inline constexpr std::int64_t kMaxPickBytes = std::int64_t{256} << 20;

struct ScanCounter {
  jpeg_progress_mgr base;
  int scan = 0;
  std::int64_t blocks = 0;  // what the scans so far cost (cost.cpp prices them)
};

// The library's progress monitor (see cost.cpp).
void OnProgress(j_common_ptr common);

// Refuses a picture past the limit before anything picture-sized is
// allocated, and holds the library to what was counted.
void CheckSize(jpeg_decompress_struct& info);

// Refuses a pick of a file of several scans whose coefficient store alone
// (with no rows kept in full) would pass kMaxPickBytes.
void CheckPickStore(const jpeg_decompress_struct& info);

// Refuses what a decode that holds less than the picture still cannot
// read: a file of one scan needs a few of its rows at a time, whatever its
// size, but a file of several scans is read whole into its coefficients
// first, and is held to the limit of a whole decode.
void CheckCoefficients(jpeg_decompress_struct& info);

}  // namespace picture::jpeg::detail
