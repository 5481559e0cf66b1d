#pragma once
// What the picture boxes and the preview tell a screen reader they hold, in
// the window's language, so that a user who cannot see them hears that a
// picture was picked, converted or cleared. Forms use only.

#include <QString>
#include <string>

#include "picture/picture.h"

namespace forms::detail {

// forms::LoadPicture read `picture` from the file at `path`.
void NoteLoaded(const std::string& path, const picture::Picture& picture);

// What a box given `picture` holds: "「rose.bmp」の画像（640 × 480 ピクセル）",
// named by the file LoadPicture last read when it is that picture, or
// `empty` for the empty picture. The picture given last is the one a
// conversion then reads (CanvasDescription).
QString DescribeGiven(const picture::Picture& picture, const QString& empty);

// What a canvas of width × height pixels that has been drawn on since it
// was cleared holds: the icon converted from the picture given to a box
// last, named as DescribeGiven named it.
QString CanvasDescription(int width, int height);

// The empty box's texts.
QString NoPicture();  // the preview: no picture shown
QString Blank();      // a picture box: nothing in it

}  // namespace forms::detail
