#pragma once

#include <memory>
#include <vector>

#include "picture/colour.h"
#include "picture/picture.h"

namespace picture {

// The persistent image of a picture box: a drawable area of whole pixels
// with a background colour, and the pixel rules every box follows.
class Surface {
 public:
  Surface(int width, int height, Colour background);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // The drawable area in pixels.
  float ScaleWidth() const;
  float ScaleHeight() const;
  int PixelWidth() const;
  int PixelHeight() const;

  // The colour of the pixel that contains (x, y), each coordinate rounded
  // down, or -1 when that pixel lies outside the drawable area.
  Colour Point(float x, float y) const;

  // Sets the pixel nearest (x, y), each coordinate rounded to the nearest
  // whole number, to `colour`; a position outside the area changes nothing.
  // Returns whether a pixel was set.
  bool PSet(float x, float y, Colour colour);

  // Clears the area to the background colour and draws the picture over it
  // from the top left (transparent pixels show the background). With
  // `takeSize` the area first takes the picture's natural size; the empty
  // picture only clears. A picture that holds only some rows keeps the
  // area holding only those: the rows it does not hold read as the
  // background, as if the picture were transparent there, and cost no
  // memory until something is drawn on the area or its pixels are asked for.
  void Draw(const Picture& picture, bool takeSize);

  // The pixel lines, sorted and unique, that the positions `positions` along
  // a side of `side` pixels fall in, by the rule Point follows (each rounded
  // down), leaving out those outside the side.
  static std::vector<int> LinesAt(const std::vector<float>& positions, int side);

  Colour BackColor() const;

  // The persistent image: the last picture plus all drawing since.
  Picture Image() const;

  // Platform use: the pixels themselves.
  const QImage& Pixels() const;
  // Platform use: whether the whole area is one colour that has not been
  // drawn on since it was cleared (nothing is allocated for it then), and
  // which colour. A box paints such an area by filling it.
  bool IsBlank(Colour* colour = nullptr) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace picture
