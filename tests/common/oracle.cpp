#include "common/oracle.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace testing {

namespace {

// Single precision's unit roundoff: a rounded sum is within this fraction
// of its exact value.
constexpr double kRoundoff = 0x1p-24;

// Whether `value` (exact in double) is a single-precision number.
bool IsFloat(double value) { return double(float(value)) == value; }

}  // namespace

std::vector<SourceLine> SourceLines(int side, int canvas) {
  // The two divisions as described: each quotient rounded to single
  // precision (a division of two exact values rounds once).
  const float scale = float(canvas) / float(side);
  const float step = 1.0f / scale;
  const double exactStep = double(side) / double(canvas);
  // The step has 24 significant bits and the canvas side a few: the product
  // is exact in double, so this tells whether the step is exactly S / C.
  const bool stepExact = double(step) * double(canvas) == double(side);
  const double stepError = stepExact ? 0.0 : std::fabs(double(step) - exactStep);

  std::vector<SourceLine> lines;
  double bound = 0.0;    // how far pass u's position can be from u S / C
  bool allExact = true;  // every position so far exactly its multiple of the step
  for (int u = 0; u < canvas; ++u) {
    if (u > 0) {
      allExact = allExact && stepExact && IsFloat(double(u) * double(step));
      // The step's error once more, and the rounding of this sum; the
      // increment is taken a little larger to cover the rounding of the
      // bound's own computation in double (some 2^-50 of it).
      bound = allExact ? 0.0 : bound + 1.001 * (stepError + kRoundoff * (u * exactStep + bound + stepError));
    }
    // The pass lands on canvas line u while its scaled position is within
    // half a pixel of u: the product's and the scale's roundings move it by
    // a few units of 2^-24 of u, the position's error by bound × scale.
    if (bound * double(scale) + 4.0 * kRoundoff * u >= 0.5)
      throw std::logic_error("the rounding bound is too wide for a side of " + std::to_string(side));
    const long long numerator = static_cast<long long>(u) * side;
    const int m = int(numerator / canvas);  // floor(u S / C)
    const long long remainder = numerator % canvas;
    SourceLine line{m, m};
    // Below the edge at m by remainder / C, above the next one by
    // (C - remainder) / C.
    if (bound > 0 && m > 0 && double(remainder) / canvas <= bound) line.low = m - 1;
    if (bound > 0 && double(canvas - remainder) / canvas <= bound) line.high = m + 1;
    if (line.high >= side || line.high - line.low > 1)
      throw std::logic_error("the rounding bound is too wide for a side of " + std::to_string(side));
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::int32_t> ExpectedCanvas(const QImage& source, int size) {
  const std::vector<SourceLine> columns = SourceLines(source.width(), size);
  const std::vector<SourceLine> rows = SourceLines(source.height(), size);
  std::vector<std::int32_t> canvas;
  canvas.reserve(std::size_t(size) * std::size_t(size));
  for (const SourceLine& row : rows)
    for (const SourceLine& column : columns) {
      if (row.low != row.high || column.low != column.high)
        throw std::logic_error(
            "a canvas pixel's source is not certain for this size; the conversion's own "
            "tests cover such sizes");
      const QRgb c = source.pixel(column.low, row.low);
      canvas.push_back(qRed(c) | qGreen(c) << 8 | qBlue(c) << 16);
    }
  return canvas;
}

}  // namespace testing
