#include "picture/metafile/source.h"

#include "core/input.h"
#include "picture/metafile/metafile.h"

namespace picture::metafile {

namespace {

// The most a band of a metafile's rows holds while it is drawn: its
// records are played once for each band the rows the icon reads fall in,
// so a band is kept small beside a picture of 12 megapixels (48 MiB), yet
// tall enough that a picture of a few thousand rows needs no more bands
// than the icon has rows.
constexpr std::int64_t kMetafileBandBytes = std::int64_t{2} << 20;

// Metafiles are read whole (they are small), and no further than the size
// the file had when it was opened.
QByteArray ReadWhole(int fd, std::int64_t size) {
  QByteArray data(qsizetype(size) + 1, Qt::Uninitialized);
  core::Input in(fd, size);
  if (std::int64_t(in.Read(data.data(), std::size_t(data.size()))) != size)
    throw DecodeError("ファイルを最後まで読めません。");
  data.truncate(qsizetype(size));
  return data;
}

// A metafile: its bytes as the file held them when it was opened, played
// again for each request, for the rows in bands and for the preview at a
// few times the box's size.
class MetafileSource : public Source {
 public:
  MetafileSource(int fd, std::int64_t size) : data_(ReadWhole(fd, size)), size_(NaturalSize(data_)) {}

  QSize Size() const override { return size_; }
  QImage Whole() const override { return Render(data_); }
  QImage Rows(const std::vector<int>& rows) const override {
    return RenderRows(data_, rows, kMetafileBandBytes);
  }
  QImage Preview(QSize box) const override { return RenderPreview(data_, box); }

 private:
  QByteArray data_;
  QSize size_;
};

}  // namespace

const Format kFormat = {Recognise, OpenAs<MetafileSource>};

}  // namespace picture::metafile
