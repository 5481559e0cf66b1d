#pragma once

// What the player draws on: a picture of its natural size, of which only a band
// of whole rows may be wanted. The records are played the same whatever is
// wanted, onto the picture's own device, so that the wanted rows come out as
// they would in the whole picture; the painter is only kept off the other rows.

#include <QImage>
#include <QRect>

namespace picture::metafile::detail {

class Canvas {
 public:
  // Draws nothing: the player measures instead.
  Canvas() = default;
  // Draws rows `top` to `top + rows - 1` of `picture`, which outlives the canvas;
  // its other rows may be left as they are or drawn on, and are never read.
  Canvas(QImage& picture, int top, int rows) : image_(&picture), held_(0, top, picture.width(), rows) {}

  // Named as QImage names them, and meaning the whole picture, so that what a
  // drawing costs and where it is cut off do not depend on the rows wanted.
  bool isNull() const { return image_ == nullptr; }
  int width() const { return image_ ? image_->width() : 0; }
  int height() const { return image_ ? image_->height() : 0; }
  QRect rect() const { return image_ ? image_->rect() : QRect(); }

  // The picture pixels drawn.
  QRect Held() const { return held_; }
  bool Whole() const { return held_ == rect(); }
  // The pixels of picture row `y`, which must be held.
  quint32* Line(int y) { return reinterpret_cast<quint32*>(image_->scanLine(y)); }
  // The image a painter draws on.
  QImage& Image() { return *image_; }

 private:
  QImage* image_ = nullptr;
  QRect held_;
};

}  // namespace picture::metafile::detail
