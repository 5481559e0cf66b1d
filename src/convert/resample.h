#pragma once

#include <algorithm>
#include <vector>

#include "core/error.h"
#include "state/program_state.h"

namespace convert {

namespace detail {

// Divides in single precision and raises the conversion's error for a
// division by zero, an overflow or an invalid result, as the old runtime's
// floating-point check did (C++ float division would quietly give infinity).
inline float Divide(float numerator, float denominator) {
  const float quotient = numerator / denominator;
  if (denominator == 0.0f || quotient != quotient || quotient - quotient != 0.0f)
    throw core::Error("アイコンへの変換", "", "大きさが 0 の画像は変換できません（0 で割りました）。");
  return quotient;
}

}  // namespace detail

// The conversion's two loops, written once: for a source of sourceWidth ×
// sourceHeight and a canvas of canvasWidth × canvasHeight (each in the unit
// Point and PSet take), sets the scale factors in `s`, then calls `visit()`
// at each position (s.SampleX, s.SampleY) the conversion reads. The scale
// factors, steps and positions are single-precision values kept in `s`, the
// positions advanced by repeated addition, the loop bounds and steps fixed
// when each loop starts. Throws core::Error, before any visit, when a scale
// or step is no finite number (a side of 0); the values set in `s` up to
// then stay.
template <class State, class Visit>
void Sweep(State& s, float sourceWidth, float sourceHeight, float canvasWidth, float canvasHeight,
           Visit visit) {
  s.ScaleX = detail::Divide(canvasWidth, sourceWidth);
  s.ScaleY = detail::Divide(canvasHeight, sourceHeight);
  const float xBound = sourceWidth;
  const float xStep = detail::Divide(1.0f, s.ScaleX);
  for (s.SampleX = 0.0f; s.SampleX <= xBound; s.SampleX += xStep) {
    const float yBound = sourceHeight;
    const float yStep = detail::Divide(1.0f, s.ScaleY);
    for (s.SampleY = 0.0f; s.SampleY <= yBound; s.SampleY += yStep) visit();
  }
}

// Samples `source` onto `canvas`: for each canvas position one source
// position is read and, when it is inside the source, the canvas pixel there
// is set to its colour. Nearest-neighbour, each axis scaled on its own, over
// the positions Sweep gives. Works over anything with ScaleWidth,
// ScaleHeight (in the unit Point and PSet take), Point and PSet (a picture
// box, or a surface in memory). Throws core::Error as Sweep does, before
// anything is drawn.
template <class Source, class Canvas>
void Resample(state::ProgramState& s, const Source& source, Canvas& canvas) {
  Sweep(s, source.ScaleWidth(), source.ScaleHeight(), canvas.ScaleWidth(), canvas.ScaleHeight(), [&] {
    s.SampleColor = source.Point(s.SampleX, s.SampleY);
    if (s.SampleColor != -1) {
      const float x = s.SampleX * s.ScaleX;
      const float y = s.SampleY * s.ScaleY;
      canvas.PSet(x, y, s.SampleColor);
    }
  });
}

// The distinct positions down the source (SampleY values), in increasing
// order, at which a conversion of a sourceWidth × sourceHeight source onto a
// canvasWidth × canvasHeight canvas reads it: the same loops as Resample.
// Empty when the conversion would read nothing (a side of 0). What pixel row
// a position falls in is the source's rule (its Point).
inline std::vector<float> PositionsRead(float sourceWidth, float sourceHeight, float canvasWidth,
                                        float canvasHeight) {
  // The conversion's own variables, kept apart from the program's.
  state::ProgramState s;
  std::vector<float> positions;
  try {
    Sweep(s, sourceWidth, sourceHeight, canvasWidth, canvasHeight, [&] { positions.push_back(s.SampleY); });
  } catch (const core::Error&) {
    return {};
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

}  // namespace convert
