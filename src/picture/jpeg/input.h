#pragma once

#include <cstdio>

#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

// Has the decoder read `file`, or with no file the descriptor `fd` by
// position (never moving its offset), from its start, in large blocks.
void ReadFrom(j_decompress_ptr info, std::FILE* file, int fd = -1);

}  // namespace picture::jpeg::detail
