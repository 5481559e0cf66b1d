#pragma once
// A JPEG writer for fixtures that Qt's writer cannot make: arithmetic or
// progressive coding, chosen scans, CMYK, odd numbers of components.

#include <QByteArray>
#include <functional>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace testing {

// A JPEG of width × height pixels of `components` samples in `space`, each
// row filled by fill(y, row) (row holds width × components samples); `adjust`
// changes the settings (quality, coding, scans) after libjpeg's defaults.
QByteArray EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                      const std::function<void(int y, std::vector<unsigned char>& row)>& fill,
                      const std::function<void(jpeg_compress_struct&)>& adjust = {});

}  // namespace testing
