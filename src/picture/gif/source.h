#pragma once

#include "picture/format.h"

namespace picture::gif {

// GIF files, which begin "GIF87a" or "GIF89a".
extern const Format kFormat;

}  // namespace picture::gif
