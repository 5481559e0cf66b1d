#pragma once

#include <memory>
#include <string>

class QImage;

namespace picture {

// A decoded picture, or the empty picture. Pictures are immutable and cheap
// to copy: copies share one decoded image.
class Picture {
 public:
  // The empty picture.
  Picture();
  explicit Picture(const QImage& image);

  bool IsEmpty() const { return !image_; }
  // The natural size in pixels; 0 × 0 for the empty picture.
  int Width() const;
  int Height() const;

  // The decoded image (a null image for the empty picture). For the picture and forms layers.
  const QImage& Image() const;

 private:
  std::shared_ptr<const QImage> image_;
};

// The empty picture, as `LoadPicture()` gives it.
Picture LoadPicture();

}  // namespace picture
