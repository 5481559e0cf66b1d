#pragma once
// Metafile fixtures that more than one benchmark measures.

#include <QByteArray>

#include "wmf_writer.h"

namespace bench {

// A drawing of 200 × 100 units of `u`: shapes, a line, a bitmap and text.
inline test::WmfWriter Drawing(test::WmfWriter w, int u) {
  const QByteArray dib = test::WmfWriter::Dib({{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}});
  return w.Pen(0, 0, 0xFF0000FF)
      .Brush(0, 0xFFFF0000)
      .Select(0)
      .Select(1)
      .Rectangle(10 * u, 10 * u, 60 * u, 40 * u)
      .Ellipse(70 * u, 10 * u, 120 * u, 60 * u)
      .MoveTo(5 * u, 90 * u)
      .LineTo(190 * u, 70 * u)
      .StretchDib(dib, 2, 2, 130 * u, 10 * u, 40 * u, 40 * u)
      .Font(-15 * u, "Liberation Sans")
      .Select(2)
      .BkMode(1)
      .TextOut(10 * u, 50 * u, "Hg");
}

// Many records over `width` × `height` units, a pixel each: an ellipse, a
// line and, in every fourth cell, text, in cells of 100 × 50 (at 4000 ×
// 3000, about 10,000 records).
inline QByteArray RecordHeavyMetafile(int width, int height) {
  test::WmfWriter w;
  w.WindowExt(width, height).Pen(0, 0, 0xFF000000).Brush(0, 0xFF00FF00).Select(0).Select(1);
  w.Font(-40, "Liberation Sans").Select(2).BkMode(1);
  for (int y = 0; y < height; y += 50)
    for (int x = 0; x < width; x += 100) {
      w.Ellipse(x, y, x + 90, y + 45).MoveTo(x, y).LineTo(x + 100, y + 50);
      if ((x / 100 + y / 50) % 4 == 0) w.TextOut(x, y, "Ab");
    }
  return w.Bytes();
}

// A file of about 2 KB without a placeable header whose window is
// 12,711 × 7,299 units, so that it is drawn at 12,711 × 7,299 pixels.
inline QByteArray LargeWindowMetafile() {
  return Drawing(test::WmfWriter().WindowExt(12711, 7299), 60).Bytes();
}

}  // namespace bench
