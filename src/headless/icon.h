#pragma once
// One picture made into an icon file as the main window makes it, without
// a window: the pick ("Image Select List Box"), "Icon Conv =>" and "Icon
// File Save", with the same readers, conversion, encoder and save.

#include <string>

#include "picture/colour.h"
#include "picture/picture.h"
#include "picture/save.h"

namespace headless {

// The boxes of the main window the road goes through: the hidden source box
// (white, sized to each picture) and the icon canvas (29 pixels square
// inside its edge, the grey of buttons). tests/cli checks them against the
// window's own.
inline constexpr picture::Colour kSourceBackground = 0xFFFFFF;
inline constexpr int kCanvasSide = 29;
inline constexpr picture::Colour kCanvasBackground = 0xC0C0C0;

// The canvas the window shows after picking the picture at `path` and
// pressing "Icon Conv =>": the source box keeps only the rows the
// conversion reads. Throws core::Error as LoadPicture and the conversion do.
picture::Picture IconOf(const std::string& path);

// Writes IconOf(picturePath) to `out` as "Icon File Save" writes the canvas
// (an icon file for a name ending in ".ico" in any case, a 24-bit bitmap
// otherwise; the same durable save). Without `replace`, anything already
// at `out` is left as it is and reported; with it, an existing file is
// replaced as the window's Yes does. What may not be saved at all (a
// folder, a read-only file, a name that is no file name) is refused before
// the picture is read. With FolderFlush::Later the caller flushes the folder
// (picture::FlushFolder) before it reports the icon written. Throws
// core::Error, naming the file, on failure.
void WriteIcon(const std::string& picturePath, const std::string& out, bool replace,
               picture::FolderFlush flush = picture::FolderFlush::Now);

// The file `--icons FOLDER` writes for `picturePath`: FOLDER/STEM.ico, STEM
// being the picture's name without its ending (the last "." and what
// follows, unless the "." begins the name).
std::string IconPathIn(const std::string& folder, const std::string& picturePath);

}  // namespace headless
