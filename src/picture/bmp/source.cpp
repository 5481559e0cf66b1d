#include "picture/bmp/source.h"

#include "picture/bmp/bmp.h"

namespace picture::bmp {

namespace {

// A bitmap file: its rows are read at their places, or a run-length one's
// decoded through, for each request; the preview asks for its rows.
class BitmapSource : public Source {
 public:
  BitmapSource(int fd, std::int64_t size) : fd_(fd), bytes_(size) {
    dib::Input in(fd_, bytes_);
    size_ = bmp::Size(in);
  }

  QSize Size() const override { return size_; }
  QImage Whole() const override {
    dib::Input in(fd_, bytes_);
    return Decode(in);
  }
  QImage Rows(const std::vector<int>& rows) const override {
    dib::Input in(fd_, bytes_);
    return DecodeRows(in, rows);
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
