#include "picture/jpeg/source.h"

#include "picture/jpeg/input.h"
#include "picture/jpeg/jpeg.h"

namespace picture::jpeg {

namespace {

// A JPEG file: each request reads the whole file by position, so the rows
// and the preview may be decoded at once, each on a thread of its own; the
// preview is decoded at a reduced scale of the DCT.
class JpegSource : public Source {
 public:
  JpegSource(int fd, std::int64_t size) : fd_(fd), bytes_(size) {
    core::Input in(fd_, bytes_, detail::kReadBlock);
    size_ = UprightSize(in);
  }

  bool DecodesSideBySide() const override { return true; }
  QSize Size() const override { return size_; }
  QImage Whole() const override {
    core::Input in(fd_, bytes_, detail::kReadBlock);
    return Decode(in);
  }
  QImage Rows(const std::vector<int>& rows) const override {
    core::Input in(fd_, bytes_, detail::kReadBlock);
    return DecodeRows(in, rows);
  }
  QImage Preview(QSize box) const override {
    core::Input in(fd_, bytes_, detail::kReadBlock);
    return DecodePreview(in, box);
  }

 private:
  int fd_;
  std::int64_t bytes_;
  QSize size_;
};

}  // namespace

// Whatever follows the start marker, stray bytes before the next marker
// among them, is the JPEG reader's to read or refuse.
const Format kFormat = {
    [](const QByteArray& head) { return head.startsWith("\xFF\xD8"); },
    [](int fd, std::int64_t size) -> std::unique_ptr<const Source> {
      return std::make_unique<JpegSource>(fd, size);
    },
};

}  // namespace picture::jpeg
