#pragma once

#include <string>

#include "picture/picture.h"

namespace picture {

// Throws core::Error unless `name` is a plain file name: not empty, without the
// folder separator, and neither "." nor "..".
void RequirePlainFileName(const std::string& name);

// The rule a name must pass before the program asks anything about saving it
// in `folder` (a folder string, or empty for the working folder): it is a
// plain file name (RequirePlainFileName), and what the path names, symbolic
// links followed, is either nothing yet or a regular file that may be
// written. Throws core::Error naming the file otherwise (a folder, a device,
// a pipe, a read-only file, a link that leads nowhere it could be written).
void RequireSaveTarget(const std::string& folder, const std::string& name);

// Writes a picture to the file at `path`: an icon file (one 32-bit entry
// with its AND mask) when the name ends in ".ico" in any case, a 24-bit
// Windows bitmap otherwise. A name that is a symbolic link saves into the
// file the link points to, and the link stays. The file is written beside
// its target under a temporary name, flushed to disk, renamed over the
// target only when complete, and the folder is flushed after the rename: a
// failure leaves no temporary or partial file and an existing file as it
// was, and a save that returns has its file on disk. A bare name is saved
// in the working folder found by its path, so that a working folder removed
// and made again is the new one. Refuses what RequireSaveTarget refuses.
// Throws core::Error on failure, only when the target was not replaced.
void SavePicture(const Picture& picture, const std::string& path);

}  // namespace picture
