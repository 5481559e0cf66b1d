/*
 * Keeps a 32-bit image and a background colour, with access by single pixel or by whole picture.
 * Pictures pass in and out by sharing `QImage` data, which is copied only when one side is next
 * written. The background reaches the pixels only when the constructor, `Draw` or `Resize` fills
 * with it.
 */
#include "platform/surface.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace platform {

namespace {

// `Colour` holds red in its lowest byte, the reverse of `QRgb`: 0x0000FF is pure red.
QRgb ToRgb(Colour colour) {
  return qRgb(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

Colour FromRgb(QRgb rgb) { return Colour(qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16); }

}  // namespace

struct Surface::Impl {
  QImage pixels;
  Colour background;
};

Surface::Surface(int width, int height, Colour background)
    : impl_(new Impl{QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32), background}) {
  impl_->pixels.fill(ToRgb(background));
}

Surface::~Surface() = default;

float Surface::ScaleWidth() const { return float(impl_->pixels.width()); }
float Surface::ScaleHeight() const { return float(impl_->pixels.height()); }
int Surface::PixelWidth() const { return impl_->pixels.width(); }
int Surface::PixelHeight() const { return impl_->pixels.height(); }

Colour Surface::Point(float x, float y) const {
  // Compared before converting, so that a huge or NaN position is simply
  // outside rather than undefined.
  const float fx = std::floor(x), fy = std::floor(y);
  // -1 cannot be mistaken for a pixel, since `FromRgb` yields 0 to 0xFFFFFF.
  if (!(fx >= 0.0f && fy >= 0.0f && fx < ScaleWidth() && fy < ScaleHeight())) return -1;
  return FromRgb(impl_->pixels.pixel(int(fx), int(fy)));
}

bool Surface::PSet(float x, float y, Colour colour) {
  // Rounds where `Point` floors: x = 1.6 writes column 2 but reads column 1, and -0.4 writes
  // column 0 but reads as outside.
  const float rx = std::round(x), ry = std::round(y);
  if (!(rx >= 0.0f && ry >= 0.0f && rx < ScaleWidth() && ry < ScaleHeight())) return false;
  impl_->pixels.setPixel(int(rx), int(ry), ToRgb(colour));
  return true;
}

void Surface::Draw(const Picture& picture, bool takeSize) {
  const QImage& image = picture.Image();
  QImage& pixels = impl_->pixels;
  if (takeSize && !picture.IsEmpty() && image.size() != pixels.size()) {
    // An opaque picture of the right kind becomes the surface itself: the
    // decoded pixels are shared, not copied, until something is drawn.
    if (image.format() == QImage::Format_RGB32) {
      pixels = image;
      return;
    }
    pixels = QImage(image.size(), QImage::Format_RGB32);
  } else if (!picture.IsEmpty() && image.size() == pixels.size() && image.format() == QImage::Format_RGB32) {
    pixels = image;
    return;
  }
  // Needed before painting: a new image is uninitialised, and the background shows through
  // transparent pixels and beside a smaller picture.
  pixels.fill(ToRgb(impl_->background));
  if (picture.IsEmpty()) return;
  QPainter painter(&pixels);
  painter.drawImage(0, 0, image);
}

void Surface::Resize(int width, int height) {
  if (width == impl_->pixels.width() && height == impl_->pixels.height()) return;
  QImage resized(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  resized.fill(ToRgb(impl_->background));
  // The temporary painter ends with this statement, so drawing is finished before `resized` is
  // assigned. Old pixels stay at the top left, cropped if the surface shrinks.
  QPainter(&resized).drawImage(0, 0, impl_->pixels);
  impl_->pixels = resized;
}

Colour Surface::BackColor() const { return impl_->background; }

// Existing pixels keep the old colour until the next fill.
void Surface::SetBackColor(Colour colour) { impl_->background = colour; }

Picture Surface::Image() const { return Picture(impl_->pixels); }

const QImage& Surface::Pixels() const { return impl_->pixels; }

}  // namespace platform
