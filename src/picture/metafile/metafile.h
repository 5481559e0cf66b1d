#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <span>

#include "picture/decode.h"

namespace picture::metafile {

// True when the bytes begin like a Windows metafile: the placeable header's key
// 0x9AC6CDD7 (little-endian bytes D7 CD C6 9A), or a standard 18-byte header
// (type 1 or 2, header size 9 words, version 0x0100 or 0x0300).
bool Recognise(const QByteArray& head);

// The picture's natural size: a placeable file's box at 96 pixels per inch, else
// the first window extent the file sets at one pixel a unit, else the bounds of
// what its records draw. Nothing of the picture's size is allocated; a file
// sized by its drawing has its records played (without painting) to learn it.
// Throws DecodeError as Render does, for every file Render refuses before it
// draws.
QSize NaturalSize(const QByteArray& data);

// Plays the metafile onto a transparent image (QImage::Format_ARGB32_Premultiplied,
// filled with 0) of its natural size. Every pixel the records leave alone stays
// transparent. Throws DecodeError for a file that is not a metafile, is
// malformed, asks for more than the decoding limit or for more drawing than
// the work budget (core::kMaxMetafileWork), or meets memory that is short; the picture is the only large
// allocation. Text is drawn in the fonts of the QGuiApplication, which must exist; so for the calls below.
QImage Render(const QByteArray& data);

// The most a band of RenderRows holds unless told otherwise: a picture of a
// megapixel or less is played once.
inline constexpr std::int64_t kBandBytes = std::int64_t{4} << 20;

// The rows `rows` (picture rows of the natural size) of what Render gives, pixel
// for pixel: row i of the result (rows.size() rows, the natural width, the same
// format) is picture row rows[i]; a row outside the picture is transparent, and
// no rows give the null image. The records are played once for each band of
// whole rows the rows need, a band holding at most `bandBytes` (but at least one
// row); they draw on the picture's full size, whose memory is taken only where
// a band is drawn, so what is held does not grow with the picture's height: at
// the widest picture (16384 pixels, 64 KiB a row) the default band is 64 rows
// (4 MiB), and the result adds 64 KiB a row. Rows in ascending order need the
// fewest bands. Throws DecodeError as Render does.
QImage RenderRows(const QByteArray& data, std::span<const int> rows, std::int64_t bandBytes = kBandBytes);

// The picture stretched to fill `box` (its aspect ratio ignored), as the
// preview shows it: drawn at no more than four times the box on each side (nor
// more than its natural size), then smoothed down to the box, so that what it
// costs follows the box, not the picture. The same format as Render; an empty
// box gives the null image. Its pixels are close to a smooth scaling of Render's,
// not equal to it. Throws DecodeError as Render does.
QImage RenderPreview(const QByteArray& data, QSize box);

}  // namespace picture::metafile
