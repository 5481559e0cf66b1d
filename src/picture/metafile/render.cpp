// The public calls: recognising a metafile, finding its size, and playing its
// records onto the whole picture, onto bands of its rows, or stretched to a box.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/mman.h>

#include "core/limits.h"
#include "picture/metafile/dib.h"
#include "picture/metafile/metafile.h"
#include "picture/metafile/player.h"

namespace picture::metafile {

using namespace detail;

namespace {

// Rounds a length given in 1/inch units to whole pixels at 96 dots per inch.
std::int64_t PixelsAt96(std::int64_t units, std::int64_t inch) {
  return (units * 96 * 2 + inch) / (2 * inch);
}

// A size a pick can read: every side up to the most the other formats hold,
// since only the rows asked for are drawn, and no wider, so that the rows
// the icon reads stay a few MiB and are drawn in one play.
QSize CheckedSize(std::int64_t width, std::int64_t height) {
  if (width == 0 || height == 0) Fail(kBadSize);
  if (width > core::kMaxPickedSide || height > core::kMaxPickedSide) Fail(kTooLarge);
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
std::optional<QPoint> FirstWindowExt(Reader& data, const Header& header) {
  std::optional<QPoint> windowExt;
  WalkRecords(data, header.firstRecord, Player::Plays, [&](quint16 function, const Params& p) {
    if (function == kSetWindowExt && !windowExt && p.Words() >= 2) windowExt = QPoint(p.I16(1), p.I16(0));
    BitmapOf(function, p);
    return true;
  });
  return windowExt;
}

// Plays the records without painting, a device unit a pixel, and frames what
// they draw.
Frame MeasuredFrame(Reader& data, const Header& header) {
  Canvas none;
  Player measure(none, Frame{}, header.objectCount);
  WalkRecords(data, header.firstRecord, Player::Plays, [&](quint16 function, const Params& p) {
    measure.Play(function, p);
    return true;
  });
  const QRect bounds = measure.Bounds();
  if (bounds.isEmpty()) Fail(kNoSize);
  CheckedSize(bounds.width(), bounds.height());
  return BoundsFrame(bounds);
}

Frame FindFrame(Reader& data, const Header& header) {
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
// a few rows of it cost those rows. Clear() gives every page back, transparent
// again.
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

void Play(Reader& data, const Header& header, const Frame& frame, Canvas& canvas) {
  Player player(canvas, frame, header.objectCount);
  WalkRecords(data, header.firstRecord, Player::Plays, [&](quint16 function, const Params& p) {
    player.Play(function, p);
    return true;
  });
}

// The rows `rows` (sorted, unique) of a picture `width` wide as a region,
// each run of neighbouring rows one rectangle.
QRegion RowsRegion(std::span<const int> rows, int width) {
  std::vector<QRect> runs;
  for (const int row : rows) {
    if (!runs.empty() && runs.back().bottom() + 1 == row) {
      runs.back().setBottom(row);
    } else {
      runs.emplace_back(0, row, width, 1);
    }
  }
  QRegion region;
  region.setRects(runs.data(), int(runs.size()));
  return region;
}

}  // namespace

bool Recognise(const QByteArray& head) { return PlaceableKey(head) || StandardHeaderAt(head, 0); }

QSize NaturalSize(const Bytes& data) {
  Reader in(data);
  return FindFrame(in, ReadHeader(in)).size;
}

QImage Render(const Bytes& data) {
  Reader in(data);
  const Header header = ReadHeader(in);
  const Frame frame = FindFrame(in, header);
  if (!core::FitsDecodeLimit(frame.size.width(), frame.size.height())) Fail(kTooLarge);
  QImage image = Transparent(frame.size);
  Canvas canvas(image);
  Play(in, header, frame, canvas);
  return image;
}

QImage RenderRows(const Bytes& data, std::span<const int> rows, std::int64_t playBytes) {
  Reader in(data);
  const Header header = ReadHeader(in);
  const Frame frame = FindFrame(in, header);
  if (rows.empty()) return {};
  const int width = frame.size.width(), height = frame.size.height();
  QImage picked = Transparent(QSize(width, int(rows.size())));
  std::vector<int> wanted;
  for (const int row : rows)
    if (row >= 0 && row < height) wanted.push_back(row);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  const auto perPlay = std::size_t(std::max<std::int64_t>(1, playBytes / (std::int64_t{4} * width)));
  // The records draw on the picture's full size, so that every drawing is cut
  // off where it is in the whole picture; only the rows drawn take memory.
  SparsePicture whole(frame.size);
  for (std::size_t first = 0; first < wanted.size(); first += perPlay) {
    const std::span<const int> some =
        std::span<const int>(wanted).subspan(first, std::min(perPlay, wanted.size() - first));
    if (first > 0) whole.Clear();
    Canvas canvas(whole.Image(), RowsRegion(some, width));
    Play(in, header, frame, canvas);
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (std::binary_search(some.begin(), some.end(), rows[i]))
        std::memcpy(picked.scanLine(int(i)), whole.Image().constScanLine(rows[i]),
                    std::size_t(picked.bytesPerLine()));
  }
  return picked;
}

QImage RenderPreview(const Bytes& data, QSize box) {
  Reader in(data);
  const Header header = ReadHeader(in);
  const Frame frame = FindFrame(in, header);
  if (box.isEmpty()) return {};
  QImage preview = Transparent(box);
  Canvas canvas(preview);
  Play(in, header, StretchedFrame(frame, box), canvas);
  return preview;
}

}  // namespace picture::metafile
