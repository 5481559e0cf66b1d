#include "picture/surface.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace picture {

// A cleared area is kept as its size and colour alone until something reads
// its pixels or draws on it: a box that sized itself to a 24-megapixel photo
// and is then cleared holds no 96 MB of background, and clearing it costs
// nothing. An area that holds only some rows of its picture keeps those rows
// alone, in `rows` (one image row for each of `rowNumbers`), and everything
// else as the background. Otherwise `pixels` holds the area.
struct Surface::Impl {
  QImage pixels;
  Colour background;
  int width = 0, height = 0;
  bool blank = true;
  Colour blankColour = 0;
  QImage rows;
  std::vector<int> rowNumbers;

  void Clear() {
    pixels = QImage();
    rows = QImage();
    rowNumbers.clear();
    blank = true;
    blankColour = background;
  }
  // The image row that holds area row `y`, or -1.
  int HeldRow(int y) const {
    const auto at = std::lower_bound(rowNumbers.begin(), rowNumbers.end(), y);
    return at != rowNumbers.end() && *at == y ? int(at - rowNumbers.begin()) : -1;
  }
  QImage& Materialise() {
    if (blank) {
      pixels = QImage(width, height, QImage::Format_RGB32);
      pixels.fill(ToRgb(blankColour));
      blank = false;
    }
    if (!rowNumbers.empty()) {
      pixels = QImage(width, height, QImage::Format_RGB32);
      pixels.fill(ToRgb(background));
      for (std::size_t i = 0; i < rowNumbers.size(); ++i)
        std::memcpy(pixels.scanLine(rowNumbers[i]), rows.constScanLine(int(i)), std::size_t(width) * 4);
      rows = QImage();
      rowNumbers.clear();
    }
    return pixels;
  }
  // Keeps the rows `held` holds of a picture drawn from the top left.
  void KeepRows(const Picture& picture) {
    pixels = QImage();
    blank = false;
    std::vector<int> numbers;
    for (int y : picture.HeldRows())
      if (y < height) numbers.push_back(y);
    rows = QImage(width, int(numbers.size()), QImage::Format_RGB32);
    rows.fill(ToRgb(background));
    QPainter painter(&rows);
    painter.drawImage(0, 0, picture.Held());
    painter.end();
    rowNumbers = std::move(numbers);
    // An area that holds no rows is all background: it is kept as a blank one.
    if (rowNumbers.empty()) Clear();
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
  const Impl& d = *impl_;
  if (d.blank) return FromRgb(ToRgb(d.blankColour));
  if (d.rowNumbers.empty()) return FromRgb(d.pixels.pixel(int(fx), int(fy)));
  const int held = d.HeldRow(int(fy));
  return held < 0 ? FromRgb(ToRgb(d.background)) : FromRgb(d.rows.pixel(int(fx), held));
}

std::vector<int> Surface::LinesAt(const std::vector<float>& positions, int side) {
  std::vector<int> lines;
  for (float position : positions) {
    const float f = std::floor(position);
    if (f >= 0.0f && f < float(side)) lines.push_back(int(f));
  }
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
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
  // Decoded first, so that a picture that cannot be read leaves the area as
  // it was.
  const QImage& image = picture.HoldsSomeRows() ? picture.Held() : picture.Image();
  if (takeSize) {
    d.width = picture.Width();
    d.height = picture.Height();
  }
  if (picture.HoldsSomeRows()) {
    d.KeepRows(picture);
    return;
  }
  d.rows = QImage();
  d.rowNumbers.clear();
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
  const Impl& d = *impl_;
  if (!d.rowNumbers.empty()) return Picture(QSize(d.width, d.height), d.rowNumbers, d.rows);
  if (!d.blank) return Picture(d.pixels);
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
