#pragma once

#include "picture/format.h"

namespace picture::metafile {

// Windows metafiles, placeable or standard (see Recognise).
extern const Format kFormat;

}  // namespace picture::metafile
