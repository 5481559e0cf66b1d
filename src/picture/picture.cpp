#include "picture/picture.h"

#include <QImage>

namespace picture {

Picture::Picture() = default;

Picture::Picture(const QImage& image) {
  if (!image.isNull()) image_ = std::make_shared<const QImage>(image);
}

int Picture::Width() const { return image_ ? image_->width() : 0; }
int Picture::Height() const { return image_ ? image_->height() : 0; }

const QImage& Picture::Image() const {
  static const QImage null;
  return image_ ? *image_ : null;
}

Picture LoadPicture() { return Picture(); }

}  // namespace picture
