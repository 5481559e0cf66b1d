// The two public calls: recognising a metafile, and finding its size and playing
// its records onto a picture of that size.

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/limits.h"
#include "picture/metafile/dib.h"
#include "picture/metafile/metafile.h"
#include "picture/metafile/player.h"

namespace picture::metafile {

using namespace detail;

namespace {

// A natural size above this is refused even when it would fit the decode limit: no
// real picture for a 29-pixel icon is wider than this, and a smaller canvas keeps a
// hostile file's drawing cheap.
constexpr int kMaxSide = 16384;

// Rounds a length given in 1/inch units to whole pixels at 96 dots per inch.
std::int64_t PixelsAt96(std::int64_t units, std::int64_t inch) {
  return (units * 96 * 2 + inch) / (2 * inch);
}

QSize CheckedSize(std::int64_t width, std::int64_t height) {
  if (width == 0 || height == 0) Fail(kBadSize);
  if (width > kMaxSide || height > kMaxSide || !core::FitsDecodeLimit(width, height)) Fail(kTooLarge);
  return QSize(int(width), int(height));
}

Frame PlaceableFrame(const Header& h) {
  if (h.inch == 0) Fail(kBadSize);
  const std::int64_t dx = std::abs(h.right - h.left), dy = std::abs(h.bottom - h.top);
  if (dx == 0 || dy == 0) Fail(kBadSize);
  // A tiny but not empty box still shows as one pixel rather than nothing.
  const QSize size = CheckedSize(std::max<std::int64_t>(1, PixelsAt96(dx, h.inch)),
                                 std::max<std::int64_t>(1, PixelsAt96(dy, h.inch)));
  return BoxFrame(QPoint(h.left, h.top), QPoint(h.right - h.left, h.bottom - h.top), h.inch, size);
}

// The first window extent the records set. The whole record chain and the sizes
// its bitmaps claim are checked on the way, before anything is allocated or drawn.
std::optional<QPoint> FirstWindowExt(const QByteArray& data, const Header& header) {
  std::optional<QPoint> windowExt;
  WalkRecords(data, header.firstRecord, [&](quint16 function, const Params& p) {
    if (function == kSetWindowExt && !windowExt && p.Words() >= 2) windowExt = QPoint(p.I16(1), p.I16(0));
    BitmapOf(function, p);
    return true;
  });
  return windowExt;
}

// Plays the records without painting, a device unit a pixel, and frames what
// they draw.
Frame MeasuredFrame(const QByteArray& data, const Header& header) {
  QImage none;
  Player measure(none, Frame{}, header.objectCount);
  WalkRecords(data, header.firstRecord, [&](quint16 function, const Params& p) {
    measure.Play(function, p);
    return true;
  });
  const QRect bounds = measure.Bounds();
  if (bounds.isEmpty()) Fail(kNoSize);
  CheckedSize(bounds.width(), bounds.height());
  return BoundsFrame(bounds);
}

Frame FindFrame(const QByteArray& data, const Header& header) {
  const std::optional<QPoint> windowExt = FirstWindowExt(data, header);
  if (header.placeable) return PlaceableFrame(header);
  if (windowExt) {
    CheckedSize(std::abs(windowExt->x()), std::abs(windowExt->y()));
    return WindowFrame(*windowExt);
  }
  return MeasuredFrame(data, header);
}

}  // namespace

bool Recognise(const QByteArray& head) { return PlaceableKey(head) || StandardHeaderAt(head, 0); }

QImage Render(const QByteArray& data) {
  const Header header = ReadHeader(data);
  const Frame frame = FindFrame(data, header);
  QImage image(frame.size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) Fail(core::kMemoryShort);
  image.fill(0);
  {
    Player player(image, frame, header.objectCount);
    WalkRecords(data, header.firstRecord, [&](quint16 function, const Params& p) {
      player.Play(function, p);
      return true;
    });
  }
  return image;
}

}  // namespace picture::metafile
