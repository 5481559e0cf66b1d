#pragma once

#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

// The orientation tag (1 to 8) of the first IFD of an EXIF segment among
// `markers` (the APP1 segments the decoder kept), or 1.
int ExifOrientation(jpeg_saved_marker_ptr markers);

}  // namespace picture::jpeg::detail
