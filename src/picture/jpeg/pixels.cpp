#include "picture/jpeg/pixels.h"

#include <algorithm>
#include <cstring>

namespace picture::jpeg::detail {

namespace {

// Not traced for the fuzzers: the loops over every pixel branch on nothing in
// the file, so a fuzzer learns nothing from their comparisons, and tracing
// each one (with the undefined-behaviour checks of every pointer step) would
// make a 16,384-pixel square take longer than a fuzzer's time limit.
#if defined(__clang__)
#define TARVEL_NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define TARVEL_NOT_TRACED
#endif

}  // namespace

TARVEL_NOT_TRACED void FromInvertedCmyk(std::uint8_t* px, qsizetype count) {
  for (qsizetype i = 0; i < count; ++i, px += 4) {
    const int c = px[0], m = px[1], yy = px[2], k = px[3];
    px[2] = std::uint8_t(c * k / 255);
    px[1] = std::uint8_t(m * k / 255);
    px[0] = std::uint8_t(yy * k / 255);
    px[3] = 0xFF;
  }
}

namespace {

// Four neighbouring pixels, read and written as one, wherever they lie.
using Pixels4 [[gnu::vector_size(16), gnu::aligned(4), gnu::may_alias]] = std::uint32_t;

Pixels4 Load4(const std::uint32_t* from) { return *reinterpret_cast<const Pixels4*>(from); }
void Store4(std::uint32_t* to, Pixels4 pixels) { *reinterpret_cast<Pixels4*>(to) = pixels; }

constexpr int kForward[4] = {0, 1, 2, 3};
constexpr int kBackward[4] = {3, 2, 1, 0};

// Puts `rows` stored rows from `y0` on (`band`, 32-bit pixels, `stride`
// bytes apart) of a stored picture of `width` × `height` into `upright`.
template <int orientation>
TARVEL_NOT_TRACED void PlaceBandAs(QImage& upright, const std::uint8_t* band, qsizetype stride, int rows,
                                   int y0, int width, int height) {
  std::uint8_t* const bits = upright.bits();
  const qsizetype line = upright.bytesPerLine();
  auto storedRow = [&](int r) { return reinterpret_cast<const std::uint32_t*>(band + r * stride); };
  auto uprightRow = [&](int y) { return reinterpret_cast<std::uint32_t*>(bits + y * line); };
  if (orientation <= 4) {
    // 2 mirrored, 3 upside down, 4 upside down and mirrored back.
    for (int r = 0; r < rows; ++r) {
      const int y = y0 + r;
      const std::uint32_t* from = storedRow(r);
      std::uint32_t* to = uprightRow(orientation == 2 ? y : height - 1 - y);
      if (orientation == 4)
        std::memcpy(to, from, std::size_t(width) * 4);
      else
        std::reverse_copy(from, from + width, to);
    }
    return;
  }
  // A quarter turn: stored column x is upright row x (5, 6) or width-1-x
  // (7, 8); stored row y is upright column y (5, 8) or height-1-y (6, 7).
  //
  // Done four columns at a time, in blocks of 4 × 4 pixels: four stored
  // rows give four runs of four pixels, one to each of four upright rows, so
  // each upright row is written 16 bytes at a time from left to right. One
  // pixel at a time would write four bytes to another upright row, and so to
  // another cache line, for every pixel of the picture.
  const bool columnFollowsRow = orientation == 5 || orientation == 8;
  const bool rowFollowsColumn = orientation <= 6;
  std::uint32_t* const firstRow = uprightRow(rowFollowsColumn ? 0 : width - 1);
  const qsizetype rowStep = (rowFollowsColumn ? line : -line) / 4;
  // Band row r goes to upright column y0+r, or height-1-y0-r; a run of the
  // four band rows from r on starts at the first's column, or at the last's.
  const int firstColumn = columnFollowsRow ? y0 : height - 1 - y0;
  const qsizetype columnStep = columnFollowsRow ? 1 : -1;
  const int runOffset = columnFollowsRow ? 0 : -3;
  // The four band rows of a block, in the order their upright runs go.
  const int(&order)[4] = columnFollowsRow ? kForward : kBackward;
  const int blockRows = rows / 4 * 4;
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    std::uint32_t* const to = firstRow + x * rowStep;
    for (int r = 0; r < blockRows; r += 4) {
      const Pixels4 a = Load4(storedRow(r + order[0]) + x);
      const Pixels4 b = Load4(storedRow(r + order[1]) + x);
      const Pixels4 c = Load4(storedRow(r + order[2]) + x);
      const Pixels4 d = Load4(storedRow(r + order[3]) + x);
      const Pixels4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
      const Pixels4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
      const Pixels4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
      const Pixels4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
      std::uint32_t* const run = to + firstColumn + r * columnStep + runOffset;
      Store4(run, __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5));
      Store4(run + rowStep, __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7));
      Store4(run + 2 * rowStep, __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5));
      Store4(run + 3 * rowStep, __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7));
    }
    for (int r = blockRows; r < rows; ++r)
      for (int k = 0; k < 4; ++k) to[k * rowStep + firstColumn + r * columnStep] = storedRow(r)[x + k];
  }
  for (; x < width; ++x) {
    std::uint32_t* const to = firstRow + x * rowStep;
    for (int r = 0; r < rows; ++r) to[firstColumn + r * columnStep] = storedRow(r)[x];
  }
}

}  // namespace

// Traced, unlike the placing: each orientation takes a path of its own, so
// that a fuzzer keeps an input of each.
void PlaceBand(QImage& upright, const std::uint8_t* band, qsizetype stride, int rows, int y0, int width,
               int height, int orientation) {
  switch (orientation) {
    case 2:
      return PlaceBandAs<2>(upright, band, stride, rows, y0, width, height);
    case 3:
      return PlaceBandAs<3>(upright, band, stride, rows, y0, width, height);
    case 4:
      return PlaceBandAs<4>(upright, band, stride, rows, y0, width, height);
    case 5:
      return PlaceBandAs<5>(upright, band, stride, rows, y0, width, height);
    case 6:
      return PlaceBandAs<6>(upright, band, stride, rows, y0, width, height);
    case 7:
      return PlaceBandAs<7>(upright, band, stride, rows, y0, width, height);
    default:
      return PlaceBandAs<8>(upright, band, stride, rows, y0, width, height);
  }
}

}  // namespace picture::jpeg::detail
