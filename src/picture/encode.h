#pragma once
// The files a picture is saved as.

#include <string>

class QImage;

namespace picture {

// The bytes of a Windows bitmap file holding `image` at 24 bits per pixel,
// rows bottom up, 96 dots per inch.
std::string EncodeBitmap(const QImage& image);

// The bytes of a Windows icon file holding `image` (at most 256 × 256) as
// one 32-bit entry, fully opaque, with its AND mask.
std::string EncodeIcon(const QImage& image);

}  // namespace picture
