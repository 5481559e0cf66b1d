#include "picture/gif/source.h"

#include "picture/gif/gif.h"
#include "picture/pick.h"

namespace picture::gif {

namespace {

// A GIF file: each request decodes its first picture through once, keeping
// the rows asked for and sampling the preview's as they come.
class GifSource : public OnePassSource<> {
 public:
  GifSource(int fd, std::int64_t size) : OnePassSource(fd, size), size_(Read(gif::Size)) {}

  // A pick in one pass costs more than a whole decode only while the
  // preview is every pixel of the picture (bench/pictures: 1.1 × at 1 MP,
  // 0.7 × at 1.5 MP, 0.56 × at 4 MP for a photo-like GIF).
  std::int64_t WholeUpTo() const override { return std::int64_t{1} << 20; }
  QSize Size() const override { return size_; }
  QImage Whole() const override { return Read(Decode); }

 protected:
  Pick Pass(core::Input& in, const std::vector<int>& rows, const std::vector<int>& previewRows,
            const std::vector<int>& previewColumns) const override {
    return DecodePick(in, rows, previewRows, previewColumns);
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
