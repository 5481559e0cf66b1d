#pragma once

// What the player draws on: a picture of its natural size, of which only some
// whole rows may be wanted. The records are played the same whatever is
// wanted, onto the picture's own device, so that the wanted rows come out as
// they would in the whole picture; the painter is only kept off the other rows.

#include <QImage>
#include <QRect>
#include <QRegion>

namespace picture::metafile::detail {

class Canvas {
 public:
  // Draws nothing: the player measures instead.
  Canvas() = default;
  // Draws all of `picture`, which outlives the canvas.
  explicit Canvas(QImage& picture) : Canvas(picture, QRegion(picture.rect())) {}
  // Draws the rows of `picture` that `rows` holds (whole rows, within the
  // picture); its other rows are left as they are and never read.
  Canvas(QImage& picture, QRegion rows)
      : image_(&picture), held_(std::move(rows)), whole_(held_ == QRegion(picture.rect())) {}

  // Named as QImage names them, and meaning the whole picture, so that what a
  // drawing costs and where it is cut off do not depend on the rows wanted.
  bool isNull() const { return image_ == nullptr; }
  int width() const { return image_ ? image_->width() : 0; }
  int height() const { return image_ ? image_->height() : 0; }
  QRect rect() const { return image_ ? image_->rect() : QRect(); }

  // The picture pixels drawn.
  const QRegion& Held() const { return held_; }
  bool Whole() const { return whole_; }
  // The pixels of picture row `y`, which must be held.
  quint32* Line(int y) { return reinterpret_cast<quint32*>(image_->scanLine(y)); }
  // The image a painter draws on.
  QImage& Image() { return *image_; }

 private:
  QImage* image_ = nullptr;
  QRegion held_;
  bool whole_ = false;
};

}  // namespace picture::metafile::detail
