#pragma once

#include <string>

#include "picture/picture.h"

namespace picture {

// Decodes the picture held in a file: a Windows bitmap, a GIF (its first
// frame; transparent pixels stay transparent), a JPEG (turned upright by its
// EXIF orientation) or a Windows metafile (played at its natural size). The
// format is recognised from the file's content, never its name, and only
// that format's reader is tried. The path is in the file system's bytes;
// an empty path, or a folder string ending in "/" (no file name after it),
// gives the empty picture. Throws core::Error for a file that is missing, is not
// a picture, is broken, or is larger than the limits allow. Loading the same
// path again while the same event is being handled gives the same picture
// without reading the file a second time.
Picture LoadPicture(const std::string& path);

namespace detail {
// Forgets the picture kept for repeated loads within one event. The forms'
// event dispatch calls it when an event ends.
void ForgetLoadedPicture();
}  // namespace detail

}  // namespace picture
