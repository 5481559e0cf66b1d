#pragma once

#include <string>

#include "picture/picture.h"

namespace picture {

// Throws core::Error unless `name` is a plain file name: not empty, without the
// folder separator, and neither "." nor "..".
void RequirePlainFileName(const std::string& name);

// Writes a picture to the file at `path`: an icon file (one 32-bit entry
// with its AND mask) when the name ends in ".ico" in any case, a 24-bit
// Windows bitmap otherwise. The file is written beside the target under a
// temporary name and renamed over it only when complete, so a failure
// leaves no partial file and an existing file as it was. A file that exists
// and may not be written is not replaced. Throws core::Error on failure.
void SavePicture(const Picture& picture, const std::string& path);

}  // namespace picture
