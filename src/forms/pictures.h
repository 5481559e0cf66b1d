#pragma once
// Picture files as the handlers load them.

#include <string>

#include "picture/picture.h"

namespace forms {

// The empty picture.
inline picture::Picture LoadPicture() { return picture::LoadPicture(); }

// The picture in the file at `path`, as picture::LoadPicture reads it (an
// empty path or a folder string gives the empty picture), read beside the
// window under the busy cursor (see detail::ReadAside). A large picture is
// read only when a box asks for it (ImageBox::SetPicture,
// PictureBox::SetPicture), which reads beside the window too. Throws
// core::Error as picture::LoadPicture does, or core::Stopped when the read
// was stopped.
picture::Picture LoadPicture(const std::string& path);

}  // namespace forms
