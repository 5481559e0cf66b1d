#include "picture/surface.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace picture {

// A cleared area is kept as its size and colour alone until something reads
// its pixels or draws on it: a box that sized itself to a 24-megapixel photo
// and is then cleared holds no 96 MB of background, and clearing it costs
// nothing. Otherwise `pixels` holds the area.
struct Surface::Impl {
  QImage pixels;
  Colour background;
  int width = 0, height = 0;
  bool blank = true;
  Colour blankColour = 0;

  void Clear() {
    pixels = QImage();
    blank = true;
    blankColour = background;
  }
  QImage& Materialise() {
    if (blank) {
      pixels = QImage(width, height, QImage::Format_RGB32);
      pixels.fill(ToRgb(blankColour));
      blank = false;
    }
    return pixels;
  }
};

Surface::Surface(int width, int height, Colour background) : impl_(new Impl) {
  impl_->background = background;
  impl_->width = std::max(width, 0);
  impl_->height = std::max(height, 0);
  impl_->Clear();
}

Surface::~Surface() = default;

float Surface::ScaleWidth() const { return float(impl_->width); }
float Surface::ScaleHeight() const { return float(impl_->height); }
int Surface::PixelWidth() const { return impl_->width; }
int Surface::PixelHeight() const { return impl_->height; }

Colour Surface::Point(float x, float y) const {
  // Compared before converting, so that a huge or NaN position is simply
  // outside rather than undefined.
  const float fx = std::floor(x), fy = std::floor(y);
  if (!(fx >= 0.0f && fy >= 0.0f && fx < ScaleWidth() && fy < ScaleHeight())) return -1;
  return FromRgb(impl_->blank ? ToRgb(impl_->blankColour) : impl_->pixels.pixel(int(fx), int(fy)));
}

bool Surface::PSet(float x, float y, Colour colour) {
  const float rx = std::round(x), ry = std::round(y);
  if (!(rx >= 0.0f && ry >= 0.0f && rx < ScaleWidth() && ry < ScaleHeight())) return false;
  impl_->Materialise().setPixel(int(rx), int(ry), ToRgb(colour));
  return true;
}

void Surface::Draw(const Picture& picture, bool takeSize) {
  Impl& d = *impl_;
  if (picture.IsEmpty()) {
    d.Clear();
    return;
  }
  const QImage& image = picture.Image();
  if (takeSize) {
    d.width = image.width();
    d.height = image.height();
  }
  // An opaque picture of the right kind and size becomes the surface
  // itself: the decoded pixels are shared, not copied, until something is
  // drawn.
  if (image.size() == QSize(d.width, d.height) && image.format() == QImage::Format_RGB32) {
    d.pixels = image;
    d.blank = false;
    return;
  }
  if (d.blank || d.pixels.size() != QSize(d.width, d.height))
    d.pixels = QImage(d.width, d.height, QImage::Format_RGB32);
  d.blank = false;
  d.pixels.fill(ToRgb(d.background));
  QPainter painter(&d.pixels);
  painter.drawImage(0, 0, image);
}

Colour Surface::BackColor() const { return impl_->background; }

Picture Surface::Image() const {
  if (!impl_->blank) return Picture(impl_->pixels);
  // Made for the caller alone, so that the surface stays blank.
  QImage filled(impl_->width, impl_->height, QImage::Format_RGB32);
  filled.fill(ToRgb(impl_->blankColour));
  return Picture(filled);
}

const QImage& Surface::Pixels() const { return impl_->Materialise(); }

bool Surface::IsBlank(Colour* colour) const {
  if (impl_->blank && colour) *colour = impl_->blankColour;
  return impl_->blank;
}

}  // namespace picture
