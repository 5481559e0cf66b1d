#include "picture/gif/source.h"

#include "picture/gif/gif.h"

namespace picture::gif {

namespace {

// A GIF file: each request decodes its first picture through, keeping the
// rows asked for; the preview samples its rows and columns in that pass.
class GifSource : public Source {
 public:
  GifSource(int fd, std::int64_t size) : fd_(fd), bytes_(size) {
    core::Input in(fd_, bytes_);
    size_ = gif::Size(in);
  }

  QSize Size() const override { return size_; }
  QImage Whole() const override {
    core::Input in(fd_, bytes_);
    return Decode(in);
  }
  QImage Rows(const std::vector<int>& rows) const override {
    core::Input in(fd_, bytes_);
    return DecodeRows(in, rows);
  }
  QImage Preview(QSize box) const override {
    const std::vector<int> rows = PreviewLines(size_.height(), box.height());
    const std::vector<int> columns = PreviewLines(size_.width(), box.width());
    core::Input in(fd_, bytes_);
    return DecodeSampled(in, rows, columns);
  }

 private:
  int fd_;
  std::int64_t bytes_;
  QSize size_;
};

}  // namespace

const Format kFormat = {
    [](const QByteArray& head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); },
    [](int fd, std::int64_t size) -> std::unique_ptr<const Source> {
      return std::make_unique<GifSource>(fd, size);
    },
};

}  // namespace picture::gif
