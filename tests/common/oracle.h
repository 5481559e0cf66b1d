#pragma once
// What "Icon Conv =>" is expected to draw, worked out from what the
// conversion computes rather than by running its loops.
//
// Along one side of S source pixels and a canvas of C, pass k of the loop
// stands, in exact arithmetic, at k × S / C, reads the source line that
// contains it, floor(k × S / C), and lands on canvas line k × scale = k.
// So canvas line u takes source line floor(u × S / C): an integer division.
//
// The loop works in single precision: the scale is S / C rounded, the step
// 1 / scale rounded, and each position the previous one plus the step,
// rounded. Where u × S / C is an integer m (an edge between two source
// pixels) the position reached may fall a hair below it and read m - 1; for
// 29 × 7 pixels the step is 7 - 2^-21 and every canvas line but the first
// takes the line before the exact one. Elsewhere the exact position lies at
// least 1 / C away from an edge (its fraction is a multiple of 1 / C), far
// beyond what rounding can move it, and the line is certain. SourceLines
// bounds how far rounding can have moved each position:
//
//   |x_u - u S / C| <= u |step - S / C| + sum over i = 1..u of 2^-24 |x_i|,
//
// the step's own error taken u times plus half a unit in the last place of
// each sum (at most 2^-24 of its size), with |x_i| bounded by i S / C plus
// the bound so far. It is 0 where the step is exactly S / C and every
// multiple of it up to u is a single-precision number (then each addition
// is exact), and stays below 0.003 pixel for a side of 3,000. Where the
// band [u S / C - bound, u S / C + bound] crosses an edge, the line is
// either of the two beside it.

#include <QImage>
#include <cstdint>
#include <vector>

namespace testing {

// The source line a canvas line takes: `low` where it is certain (low ==
// high), else `low` or `high` (high == low + 1), as the band above allows.
struct SourceLine {
  int low;
  int high;
};

// For each canvas line 0 .. canvas - 1 along a side of `side` source pixels,
// the source line it takes. Throws std::logic_error when the bound is too
// wide to tell which canvas line a pass lands on (it never is for the sizes
// a picture can have).
std::vector<SourceLine> SourceLines(int side, int canvas = 29);

// The canvas of `size` × `size` pixels converted from `source`, row by row,
// as 0x00BBGGRR. Every canvas pixel is drawn. Throws std::logic_error when
// a pixel's source is not certain (a side that `size` divides, and some
// others): such a size is for the tests of the conversion itself.
std::vector<std::int32_t> ExpectedCanvas(const QImage& source, int size = 29);

}  // namespace testing
