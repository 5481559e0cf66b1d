#pragma once

#include "picture/format.h"

namespace picture::jpeg {

// JPEG files, which begin with the start-of-image marker FF D8.
extern const Format kFormat;

}  // namespace picture::jpeg
