#include "picture/jpeg/source.h"

#include "picture/jpeg/jpeg.h"
#include "picture/stream.h"

namespace picture::jpeg {

namespace {

// A JPEG file: each request reads the whole file by position, so the rows
// and the preview may be decoded at once, each on a thread of its own; the
// preview is decoded at a reduced scale of the DCT.
class JpegSource : public Source {
 public:
  explicit JpegSource(int fd) : fd_(fd), size_(UprightSize(fd)) {}

  bool DecodesSideBySide() const override { return true; }
  QSize Size() const override { return size_; }
  QImage Whole() const override { return WithStream(fd_, Decode); }
  QImage Rows(const std::vector<int>& rows) const override { return DecodeRows(fd_, rows); }
  QImage Preview(QSize box) const override { return DecodePreview(fd_, box); }

 private:
  int fd_;
  QSize size_;
};

}  // namespace

// Whatever follows the start marker, stray bytes before the next marker
// among them, is the JPEG reader's to read or refuse.
const Format kFormat = {
    [](const QByteArray& head) { return head.startsWith("\xFF\xD8"); },
    [](int fd, std::int64_t) -> std::unique_ptr<const Source> { return std::make_unique<JpegSource>(fd); },
};

}  // namespace picture::jpeg
