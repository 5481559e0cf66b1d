#include "picture/jpeg/source.h"

#include "picture/jpeg/input.h"
#include "picture/jpeg/jpeg.h"

namespace picture::jpeg {

namespace {

// A JPEG file: each request reads the whole file by position, so the rows
// and the preview may be decoded at once, each on a thread of its own; the
// preview is decoded at a reduced scale of the DCT.
class JpegSource : public FileReading<core::Input, detail::kReadBlock> {
 public:
  JpegSource(int fd, std::int64_t size) : FileReading(fd, size), size_(Read(UprightSize)) {}

  bool DecodesSideBySide() const override { return true; }
  QSize Size() const override { return size_; }
  QImage Whole() const override { return Read(Decode); }
  QImage Rows(const std::vector<int>& rows) const override {
    return Read([&](core::Input& in) { return DecodeRows(in, rows); });
  }
  QImage Preview(QSize box) const override {
    return Read([&](core::Input& in) { return DecodePreview(in, box); });
  }

 private:
  QSize size_;
};

}  // namespace

// Whatever follows the start marker, stray bytes before the next marker
// among them, is the JPEG reader's to read or refuse.
const Format kFormat = {[](const QByteArray& head) { return head.startsWith("\xFF\xD8"); },
                        OpenAs<JpegSource>};

}  // namespace picture::jpeg
