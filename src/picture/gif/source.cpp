#include "picture/gif/source.h"

#include "picture/gif/gif.h"

namespace picture::gif {

namespace {

// A GIF file: each request decodes its first picture through, keeping the
// rows asked for; the preview samples its rows and columns in that pass.
class GifSource : public FileReading<> {
 public:
  GifSource(int fd, std::int64_t size) : FileReading(fd, size), size_(Read(gif::Size)) {}

  QSize Size() const override { return size_; }
  QImage Whole() const override { return Read(Decode); }
  QImage Rows(const std::vector<int>& rows) const override {
    return Read([&](core::Input& in) { return DecodeRows(in, rows); });
  }
  QImage Preview(QSize box) const override {
    const std::vector<int> rows = PreviewLines(size_.height(), box.height());
    const std::vector<int> columns = PreviewLines(size_.width(), box.width());
    return Read([&](core::Input& in) { return DecodeSampled(in, rows, columns); });
  }

 private:
  QSize size_;
};

}  // namespace

const Format kFormat = {
    [](const QByteArray& head) { return head.startsWith("GIF87a") || head.startsWith("GIF89a"); },
    OpenAs<GifSource>,
};

}  // namespace picture::gif
