#pragma once

#include <QImage>

namespace picture::jpeg::detail {

// A Format_RGB32 image of width × height for the decoder to fill, or a null
// image when memory is short. A large one is a mapping of its own, in
// transparent huge pages where the kernel offers them.
QImage AllocateImage(int width, int height);

}  // namespace picture::jpeg::detail
