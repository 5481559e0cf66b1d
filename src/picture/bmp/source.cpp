#include "picture/bmp/source.h"

#include "picture/bmp/bmp.h"
#include "picture/stream.h"

namespace picture::bmp {

namespace {

// A bitmap file: its rows are read at their places, or a run-length one's
// decoded through, for each request; the preview asks for its rows.
class BitmapSource : public Source {
 public:
  BitmapSource(int fd, std::int64_t size)
      : fd_(fd), bytes_(size), size_(WithStream(fd, [&](std::FILE* f) { return bmp::Size(f, size); })) {}

  QSize Size() const override { return size_; }
  QImage Whole() const override {
    return WithStream(fd_, [&](std::FILE* f) { return Decode(f, bytes_); });
  }
  QImage Rows(const std::vector<int>& rows) const override {
    return WithStream(fd_, [&](std::FILE* f) { return DecodeRows(f, bytes_, rows); });
  }

 private:
  int fd_;
  std::int64_t bytes_;
  QSize size_;
};

}  // namespace

const Format kFormat = {
    [](const QByteArray& head) { return head.startsWith("BM"); },
    [](int fd, std::int64_t size) -> std::unique_ptr<const Source> {
      return std::make_unique<BitmapSource>(fd, size);
    },
};

}  // namespace picture::bmp
