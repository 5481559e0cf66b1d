#include "picture/encode.h"

#include <QImage>
#include <cstdint>

namespace picture {

namespace {

void Put16(std::string& out, unsigned value) {
  out.push_back(char(value & 0xFF));
  out.push_back(char(value >> 8 & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutInfoHeader(std::string& out, int width, int height, int bits, std::uint32_t imageSize) {
  Put32(out, 40);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(height));
  Put16(out, 1);
  Put16(out, unsigned(bits));
  Put32(out, 0);  // no compression
  Put32(out, imageSize);
  Put32(out, 3780);  // 96 dots per inch, in dots per metre
  Put32(out, 3780);
  Put32(out, 0);
  Put32(out, 0);
}

// The rows of a 32-bit image from the bottom up, each pixel as blue, green,
// red and, when `alpha` is set, an opaque alpha byte; each row padded with
// zeros to `rowBytes`.
void PutRowsBottomUp(std::string& out, const QImage& image, bool alpha, std::uint32_t rowBytes) {
  const int w = image.width();
  const std::uint32_t used = std::uint32_t(w) * (alpha ? 4 : 3);
  for (int y = image.height() - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      out.push_back(char(qBlue(line[x])));
      out.push_back(char(qGreen(line[x])));
      out.push_back(char(qRed(line[x])));
      if (alpha) out.push_back(char(0xFF));
    }
    out.append(rowBytes - used, '\0');
  }
}

}  // namespace

std::string EncodeBitmap(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  const std::uint32_t row = std::uint32_t(w * 3 + 3) / 4 * 4;
  const std::uint32_t pixels = row * std::uint32_t(h);
  std::string out;
  out.reserve(54 + pixels);
  out += "BM";
  Put32(out, 54 + pixels);
  Put32(out, 0);
  Put32(out, 54);
  PutInfoHeader(out, w, h, 24, pixels);
  PutRowsBottomUp(out, image, false, row);
  return out;
}

std::string EncodeIcon(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width(), h = image.height();
  const std::uint32_t colourBytes = std::uint32_t(w) * std::uint32_t(h) * 4;
  const std::uint32_t maskRow = std::uint32_t(w + 31) / 32 * 4;
  const std::uint32_t maskBytes = maskRow * std::uint32_t(h);
  const std::uint32_t imageBytes = 40 + colourBytes + maskBytes;
  std::string out;
  out.reserve(22 + imageBytes);
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, 1);  // one image
  out.push_back(char(w == 256 ? 0 : w));
  out.push_back(char(h == 256 ? 0 : h));
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, imageBytes);
  Put32(out, 22);  // the image follows the one directory entry
  // The bitmap header's height counts the colour rows and the mask rows.
  PutInfoHeader(out, w, 2 * h, 32, colourBytes + maskBytes);
  PutRowsBottomUp(out, image, true, std::uint32_t(w) * 4);
  out.append(maskBytes, '\0');  // every pixel opaque
  return out;
}

}  // namespace picture
