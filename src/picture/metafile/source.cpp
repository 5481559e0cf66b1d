#include "picture/metafile/source.h"

#include "picture/metafile/metafile.h"

namespace picture::metafile {

namespace {

// A metafile: its records read from the file by position as they are
// played, no further than the size the file had when it was opened, and
// played again for each request: once for all the rows the icon reads,
// and at the box's size for the preview.
class MetafileSource : public Source {
 public:
  MetafileSource(int fd, std::int64_t size) : data_(fd, size), size_(NaturalSize(data_)) {}

  std::int64_t WholeUpTo() const override { return kWholeUpTo; }
  QSize Size() const override { return size_; }
  QImage Whole() const override { return Render(data_); }
  QImage Rows(const std::vector<int>& rows) const override { return RenderRows(data_, rows); }
  QImage Preview(QSize box) const override { return RenderPreview(data_, box); }

 private:
  Bytes data_;
  QSize size_;
};

}  // namespace

const Format kFormat = {Recognise, OpenAs<MetafileSource>};

}  // namespace picture::metafile
