#pragma once
// Pictures of every format the program reads, in any size, for the suites
// that compare what different roads make of the same file: each pixel
// differs from its neighbours, so that a wrong pixel selection shows.

#include <QByteArray>
#include <QPoint>
#include <QSize>

namespace testing {

// An 8-bit bitmap of `width` × `height` over a palette of 256 greys and
// colours, index (x * 7 + y * 3) % 256, either stored plainly (bottom-up,
// or top-down) or run-length coded in runs of up to 255 alike pixels.
QByteArray Bitmap8(int width, int height, bool runs, bool topDown);

// A JPEG of the test pattern; `progressive` for one of several scans, `grey`
// for one component, `h` × `v` the luma's sampling (2 × 2 is 4:2:0).
QByteArray Jpeg(int width, int height, bool progressive = false, bool grey = false, int h = 2, int v = 2,
                int scans = 0);

// A GIF of `width` × `height` over 256 colours, index as in Bitmap8;
// `interlaced` marks its rows as stored in four passes, `screen` sets a
// logical screen of its own (the picture at `at` on it), `transparent` an
// index that is transparent, and `keep` cuts the file to that fraction.
QByteArray Gif(int width, int height, bool interlaced = false, QSize screen = {}, QPoint at = {},
               int transparent = -1, double keep = 1.0);

// A 24-bit bitmap of the test pattern, as Qt writes it.
QByteArray Bmp24(int width, int height);

// A metafile drawing (pen, brush, shapes, a line across, a stretched bitmap
// and text) that fills a window of `window` units, a pixel each, or a
// placeable box of that many units at `inch` an inch.
QByteArray Metafile(QSize window, int inch = 0);

}  // namespace testing
