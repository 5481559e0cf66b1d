#include "picture/bmp/source.h"

#include "picture/bmp/bmp.h"

namespace picture::bmp {

namespace {

// A bitmap file: its rows are read at their places, or a run-length one's
// decoded through, for each request; the preview asks for its rows.
class BitmapSource : public FileReading<dib::Input> {
 public:
  BitmapSource(int fd, std::int64_t size) : FileReading(fd, size), size_(Read(bmp::Size)) {}

  QSize Size() const override { return size_; }
  QImage Whole() const override { return Read(Decode); }
  QImage Rows(const std::vector<int>& rows) const override {
    return Read([&](dib::Input& in) { return DecodeRows(in, rows); });
  }

 private:
  QSize size_;
};

}  // namespace

const Format kFormat = {[](const QByteArray& head) { return head.startsWith("BM"); }, OpenAs<BitmapSource>};

}  // namespace picture::bmp
