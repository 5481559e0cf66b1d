#include "picture/gif/source.h"

#include "picture/gif/gif.h"
#include "picture/stream.h"

namespace picture::gif {

namespace {

// A GIF file: each request decodes its first picture through, keeping the
// rows asked for; the preview samples its rows and columns in that pass.
class GifSource : public Source {
 public:
  explicit GifSource(int fd) : fd_(fd), size_(WithStream(fd, gif::Size)) {}

  QSize Size() const override { return size_; }
  QImage Whole() const override { return WithStream(fd_, Decode); }
  QImage Rows(const std::vector<int>& rows) const override {
    return WithStream(fd_, [&](std::FILE* f) { return DecodeRows(f, rows); });
  }
  QImage Preview(QSize box) const override {
    const std::vector<int> rows = PreviewLines(size_.height(), box.height());
    const std::vector<int> columns = PreviewLines(size_.width(), box.width());
    return WithStream(fd_, [&](std::FILE* f) { return DecodeSampled(f, rows, columns); });
  }

 private:
  int fd_;
  QSize size_;
};

}  // namespace

const Format kFormat = {
    [](const QByteArray& head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); },
    [](int fd, std::int64_t) -> std::unique_ptr<const Source> { return std::make_unique<GifSource>(fd); },
};

}  // namespace picture::gif
