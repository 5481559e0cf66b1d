#pragma once

// The drawing state of the device context a metafile plays on: what its
// records select and set, and what SaveDC keeps and RestoreDC brings back.

#include <QPointF>
#include <QRegion>
#include <QRgb>
#include <optional>

#include "picture/metafile/mapping.h"
#include "picture/metafile/objects.h"

namespace picture::metafile::detail {

struct DcState {
  Pen pen;
  Brush brush;
  Font font;
  // The text and background colours as the records give them, and as the
  // selected palette resolves them.
  quint32 textRef = 0x000000, bkRef = 0xFFFFFF;
  QRgb textColor = qRgb(0, 0, 0);
  QRgb bkColor = qRgb(255, 255, 255);
  SharedPalette palette;  // none: the default palette
  bool opaqueBk = true;
  quint16 textAlign = 0;
  bool winding = false;
  int charExtra = 0;
  Mapping mapping;
  QPointF position;
  std::optional<QRegion> clip;  // in picture pixels; none = the whole picture
};

}  // namespace picture::metafile::detail
