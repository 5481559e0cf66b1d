// The public calls: recognising a metafile, finding its size, and playing its
// records onto the whole picture, onto bands of its rows, or stretched to a box.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <sys/mman.h>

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

// The preview is drawn at up to this many times the box on each side and then
// smoothed, so that lines thinner than the box's pixels still show, faintly,
// as they do in a smoothed whole picture.
constexpr int kPreviewScale = 4;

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
  Canvas none;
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

// A transparent picture of `size`, or DecodeError when memory is short.
QImage Transparent(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) Fail(core::kMemoryShort);
  image.fill(0);
  return image;
}

// A transparent picture of its full size whose memory is taken only where it is
// drawn on: pages of the system's zero-filled mapping, reserving nothing, so that
// a band of it costs the band. Clear() gives every page back, transparent again.
class SparsePicture {
 public:
  explicit SparsePicture(QSize size) : bytes_(std::size_t(size.width()) * 4 * std::size_t(size.height())) {
    void* pixels =
        mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pixels == MAP_FAILED) Fail(core::kMemoryShort);
    pixels_ = static_cast<uchar*>(pixels);
    image_ = QImage(pixels_, size.width(), size.height(), qsizetype(size.width()) * 4,
                    QImage::Format_ARGB32_Premultiplied);
  }
  ~SparsePicture() {
    image_ = QImage();
    munmap(pixels_, bytes_);
  }
  SparsePicture(const SparsePicture&) = delete;
  SparsePicture& operator=(const SparsePicture&) = delete;

  QImage& Image() { return image_; }
  void Clear() { madvise(pixels_, bytes_, MADV_DONTNEED); }

 private:
  std::size_t bytes_;
  uchar* pixels_ = nullptr;
  QImage image_;
};

void Play(const QByteArray& data, const Header& header, const Frame& frame, Canvas& canvas) {
  Player player(canvas, frame, header.objectCount);
  WalkRecords(data, header.firstRecord, [&](quint16 function, const Params& p) {
    player.Play(function, p);
    return true;
  });
}

}  // namespace

bool Recognise(const QByteArray& head) { return PlaceableKey(head) || StandardHeaderAt(head, 0); }

QSize NaturalSize(const QByteArray& data) { return FindFrame(data, ReadHeader(data)).size; }

QImage Render(const QByteArray& data) {
  const Header header = ReadHeader(data);
  const Frame frame = FindFrame(data, header);
  QImage image = Transparent(frame.size);
  Canvas canvas(image, 0, image.height());
  Play(data, header, frame, canvas);
  return image;
}

QImage RenderRows(const QByteArray& data, std::span<const int> rows, std::int64_t bandBytes) {
  const Header header = ReadHeader(data);
  const Frame frame = FindFrame(data, header);
  if (rows.empty()) return {};
  const int width = frame.size.width(), height = frame.size.height();
  QImage picked = Transparent(QSize(width, int(rows.size())));
  // Each band plays every record again, so a band is as tall as its bytes allow.
  const int bandRows = int(std::clamp<std::int64_t>(bandBytes / (std::int64_t{4} * width), 1, height));
  // The records draw on the picture's full size, so that every drawing is cut
  // off where it is in the whole picture; only the band's rows take memory.
  SparsePicture whole(frame.size);
  std::optional<int> top;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i];
    if (row < 0 || row >= height) continue;
    if (!top || row < *top || row >= *top + bandRows) {
      top = std::min(row, height - bandRows);
      whole.Clear();
      Canvas band(whole.Image(), *top, bandRows);
      Play(data, header, frame, band);
    }
    std::memcpy(picked.scanLine(int(i)), whole.Image().constScanLine(row),
                std::size_t(picked.bytesPerLine()));
  }
  return picked;
}

QImage RenderPreview(const QByteArray& data, QSize box) {
  const Header header = ReadHeader(data);
  const Frame frame = FindFrame(data, header);
  if (box.isEmpty()) return {};
  const QSize drawn = frame.size.boundedTo(box * kPreviewScale);
  const Frame stretched = StretchedFrame(frame, drawn);
  QImage image = Transparent(drawn);
  {
    Canvas canvas(image, 0, image.height());
    Play(data, header, stretched, canvas);
  }
  if (drawn == box) return image;
  QImage preview = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (preview.isNull()) Fail(core::kMemoryShort);
  return preview.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace picture::metafile
