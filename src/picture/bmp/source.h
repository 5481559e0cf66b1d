#pragma once

#include "picture/format.h"

namespace picture::bmp {

// Windows and OS/2 bitmap files, which begin "BM".
extern const Format kFormat;

}  // namespace picture::bmp
