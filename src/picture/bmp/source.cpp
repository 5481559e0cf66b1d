#include "picture/bmp/source.h"

#include "picture/bmp/bmp.h"
#include "picture/pick.h"

namespace picture::bmp {

namespace {

// A bitmap file: each request reads the rows it keeps at their places, or
// a run-length bitmap's runs through once, keeping the rows asked for and
// sampling the preview's as they come.
class BitmapSource : public OnePassSource<dib::Input> {
 public:
  BitmapSource(int fd, std::int64_t size) : OnePassSource(fd, size), size_(Read(bmp::Size)) {}

  // A pick in one pass costs more than a whole decode only while the
  // preview is every pixel of the picture (bench/pictures: 1.5 × at 1 MP,
  // 0.65 × at 1.5 MP, 0.42 × at 4 MP for a 24-bit or run-length bitmap).
  std::int64_t WholeUpTo() const override { return std::int64_t{1} << 20; }
  QSize Size() const override { return size_; }
  QImage Whole() const override { return Read(Decode); }

 protected:
  Pick Pass(dib::Input& in, const std::vector<int>& rows, const std::vector<int>& previewRows,
            const std::vector<int>& previewColumns) const override {
    return DecodePick(in, rows, previewRows, previewColumns);
  }

 private:
  QSize size_;
};

}  // namespace

const Format kFormat = {[](const QByteArray& head) { return head.startsWith("BM"); }, OpenAs<BitmapSource>};

}  // namespace picture::bmp
