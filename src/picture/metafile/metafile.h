#pragma once

#include <QByteArray>
#include <QImage>

#include "picture/decode.h"

namespace picture::metafile {

// True when the bytes begin like a Windows metafile: the placeable header's key
// 0x9AC6CDD7 (little-endian bytes D7 CD C6 9A), or a standard 18-byte header
// (type 1 or 2, header size 9 words, version 0x0100 or 0x0300).
bool Recognise(const QByteArray& head);

// Plays the metafile onto a transparent image (QImage::Format_ARGB32_Premultiplied,
// filled with 0) of its natural size: a placeable file's box at 96 pixels per inch,
// else the first window extent the file sets at one pixel a unit, else the bounds
// of what its records draw. Every pixel the records leave alone stays transparent.
// Throws DecodeError for a file that is not a metafile, is malformed, asks
// for more than the decoding limit or for more drawing than the work budget
// (core::kMaxMetafileWork), or meets memory that is short; the picture is the
// only large allocation.
// Text is drawn in the fonts of the QGuiApplication, which must exist.
QImage Render(const QByteArray& data);

}  // namespace picture::metafile
