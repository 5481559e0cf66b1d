#pragma once
// Picture files as the handlers load them.

#include <string>

#include "picture/picture.h"

namespace forms {

// The empty picture.
inline picture::Picture LoadPicture() { return picture::LoadPicture(); }

// The picture in the file at `path`, as picture::LoadPicture reads it (an
// empty path or a folder string gives the empty picture), with the busy
// cursor shown over the program's windows while it is read. A picture
// still in its file starts decoding, beside whatever the program does next,
// the rows each source box would keep of it (PictureBox::Expect): a pick
// gives it to the preview and then to the source box. Throws core::Error as
// picture::LoadPicture does.
picture::Picture LoadPicture(const std::string& path);

}  // namespace forms
