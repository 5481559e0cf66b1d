#pragma once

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

// Samples `source` onto `canvas`: for each canvas position one source
// position is read and, when it is inside the source, the canvas pixel there
// is set to its colour. Nearest-neighbour, each axis scaled on its own. The
// scale factors, steps and positions are single-precision values kept in
// `s`, the positions advanced by repeated addition, the loop bounds and
// steps fixed when each loop starts. Works over anything with ScaleWidth,
// ScaleHeight (in the unit Point and PSet take), Point and PSet (a picture
// box, or a surface in memory). Throws core::Error, before anything is
// drawn, when a scale or step is no finite number (a source with a side of
// 0); the values set in `s` up to then stay.
template <class Source, class Canvas>
void Resample(state::ProgramState& s, const Source& source, Canvas& canvas) {
  s.ScaleX = detail::Divide(canvas.ScaleWidth(), source.ScaleWidth());
  s.ScaleY = detail::Divide(canvas.ScaleHeight(), source.ScaleHeight());
  const float xBound = source.ScaleWidth();
  const float xStep = detail::Divide(1.0f, s.ScaleX);
  for (s.SampleX = 0.0f; s.SampleX <= xBound; s.SampleX += xStep) {
    const float yBound = source.ScaleHeight();
    const float yStep = detail::Divide(1.0f, s.ScaleY);
    for (s.SampleY = 0.0f; s.SampleY <= yBound; s.SampleY += yStep) {
      s.SampleColor = source.Point(s.SampleX, s.SampleY);
      if (s.SampleColor != -1) {
        const float x = s.SampleX * s.ScaleX;
        const float y = s.SampleY * s.ScaleY;
        canvas.PSet(x, y, s.SampleColor);
      }
    }
  }
}

}  // namespace convert
