#pragma once

#include "core/input.h"
#include "picture/jpeg/library.h"

namespace picture::jpeg::detail {

// Has the decoder read `in`, which outlives it, from where it stands.
void ReadFrom(j_decompress_ptr info, core::Input& in);

}  // namespace picture::jpeg::detail
