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
