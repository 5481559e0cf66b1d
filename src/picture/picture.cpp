#include "picture/picture.h"

#include <QImage>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/stop.h"
#include "picture/source.h"

namespace picture {

Picture::Picture() = default;

Picture::Picture(const QImage& image) {
  if (image.isNull()) return;
  image_ = std::make_shared<const QImage>(image);
  size_ = image.size();
}

Picture::Picture(QSize size, std::vector<int> rows, const QImage& held)
    : size_(size), image_(std::make_shared<const QImage>(held)), rows_(std::move(rows)), someRows_(true) {}

// The rows Prefetch was told of, until Rows takes them: being decoded on a
// thread of their own, or decoded by the preview's pass over the file. The
// mutex guards all three members. A future of std::async waits for its
// thread when it is destroyed; when the last copy of the picture lets go of
// rows still being decoded, the decode is asked to stop, and the wait for it
// is handed to a thread of its own, so that the window never waits for rows
// no one will read, and no decode goes on working and holding memory for
// them. `unwanted` is that request, shared with the decode's thread, which
// may outlive this object.
struct Picture::Pending {
  std::mutex mutex;
  bool expected = false;
  std::vector<int> rows;
  std::future<QImage> held;
  std::shared_ptr<std::atomic<bool>> unwanted = std::make_shared<std::atomic<bool>>(false);

  Pending() = default;
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    if (!held.valid() || held.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    *unwanted = true;
    try {
      std::thread([running = std::move(held)] { running.wait(); }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the future waits here, as it would have.
    }
  }
};

Picture::Picture(std::shared_ptr<const Source> source)
    : size_(source->Size()), source_(std::move(source)), pending_(std::make_shared<Pending>()) {}

void Picture::Prefetch(const std::vector<int>& rows) const {
  if (!source_) return;
  const std::lock_guard lock(pending_->mutex);
  if (pending_->expected) return;
  pending_->expected = true;
  pending_->rows = rows;
  if (!source_->DecodesSideBySide()) return;
  // The thread holds the source itself, never this picture: the decode has
  // all it reads for as long as it runs. Without a thread to be had, the
  // preview's pass decodes the rows. It answers the stop request of the
  // thread that starts it, and stops when its rows are let go.
  try {
    pending_->held = std::async(std::launch::async, [source = source_, rows, stop = core::StopRequest(),
                                                     unwanted = pending_->unwanted] {
      const core::StopOn reads(stop, unwanted.get());
      return source->Rows(rows);
    });
  } catch (const std::system_error&) {
  }
}

const QImage& Picture::Image() const {
  static const QImage null;
  if (IsEmpty()) return null;
  if (IsWhole()) return *image_;
  if (!whole_) {
    if (source_) {
      whole_ = std::make_shared<const QImage>(source_->Whole());
    } else {
      QImage whole(size_, QImage::Format_ARGB32);
      whole.fill(0);
      const QImage held = image_->convertToFormat(QImage::Format_ARGB32);
      for (std::size_t i = 0; i < rows_.size(); ++i)
        std::memcpy(whole.scanLine(rows_[i]), held.constScanLine(int(i)), std::size_t(size_.width()) * 4);
      whole_ = std::make_shared<const QImage>(whole);
    }
  }
  return *whole_;
}

const QImage& Picture::Held() const {
  static const QImage null;
  return someRows_ ? *image_ : null;
}

Picture Picture::Rows(const std::vector<int>& rows) const {
  if (IsEmpty()) return *this;
  if (source_) {
    std::future<QImage> started;
    {
      const std::lock_guard lock(pending_->mutex);
      if (pending_->held.valid() && pending_->rows == rows) {
        started = std::move(pending_->held);
        pending_->expected = false;
      }
    }
    return Picture(size_, rows, started.valid() ? started.get() : source_->Rows(rows));
  }
  const QImage& image = Image();
  // The rows keep the picture's own 32-bit form (a metafile's is
  // premultiplied), so that they are drawn exactly as the whole would be.
  const bool plain = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                     image.format() == QImage::Format_ARGB32_Premultiplied;
  const QImage whole = plain ? image : image.convertToFormat(QImage::Format_ARGB32);
  QImage held(size_.width(), int(rows.size()), whole.format());
  for (std::size_t i = 0; i < rows.size(); ++i)
    std::memcpy(held.scanLine(int(i)), whole.constScanLine(rows[i]), std::size_t(whole.bytesPerLine()));
  return Picture(size_, rows, held);
}

QImage Picture::Preview(QSize box) const {
  if (!source_) return Image();
  const std::lock_guard lock(pending_->mutex);
  if (!pending_->expected || pending_->held.valid()) return source_->Preview(box);
  Source::Pick pick = source_->RowsAndPreview(pending_->rows, box);
  std::promise<QImage> rows;
  rows.set_value(std::move(pick.rows));
  pending_->held = rows.get_future();
  return pick.preview;
}

Picture LoadPicture() { return Picture(); }

}  // namespace picture
