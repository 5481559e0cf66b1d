#include "picture/jpeg/source.h"

#include "picture/jpeg/input.h"
#include "picture/jpeg/jpeg.h"

namespace picture::jpeg {

namespace {

// A JPEG file: each request reads the whole file by position. A file of one
// scan has its rows and its preview decoded at once, each on a thread of its
// own, the preview at a reduced scale of the DCT; a file of several scans,
// whose every decode reads all of it into its coefficients first, has both
// from one decoder.
// Pictures of up to a megapixel are decoded whole when opened. Above it, the
// rows and the preview at a reduced scale (two decoders side by side, or one
// for a file of several scans) cost less: a baseline photo of 1.1 MP picks in
// 0.83 of the time of its whole decode (3 MP 0.70, 4 MP 0.67) and one of
// 0.48 MP in 1.6 times it; a progressive one in 0.98 to 1.0 of it at every
// size measured (bench_pictures, jpeg/threshold).
constexpr std::int64_t kWholeUpTo = std::int64_t{1} << 20;

class JpegSource : public FileReading<core::Input, detail::kReadBlock> {
 public:
  JpegSource(int fd, std::int64_t size) : FileReading(fd, size), form_(Read(ReadForm)) {}

  std::int64_t WholeUpTo() const override { return kWholeUpTo; }
  bool DecodesSideBySide() const override { return !form_.scans; }
  QSize Size() const override { return form_.size; }
  QImage Whole() const override { return Read(Decode); }
  QImage Rows(const std::vector<int>& rows) const override {
    if (form_.scans) return Scans(rows, QSize()).rows;
    return Read([&](core::Input& in) { return DecodeRows(in, rows); });
  }
  QImage Preview(QSize box) const override {
    if (form_.scans) return RowsAndPreview({}, box).preview;
    return Read([&](core::Input& in) { return DecodePreview(in, box, &JpegSource::PreviewLines); });
  }
  Pick RowsAndPreview(const std::vector<int>& rows, QSize box) const override {
    if (!form_.scans) return Source::RowsAndPreview(rows, box);
    Pick pick = Scans(rows, box);
    // A picture too thin for an eighth of it to fill the box.
    if (pick.preview.isNull())
      pick.preview = Read([&](core::Input& in) { return DecodePreview(in, box, &JpegSource::PreviewLines); });
    return pick;
  }

 private:
  Pick Scans(const std::vector<int>& rows, QSize box) const {
    return Read([&](core::Input& in) { return DecodeScans(in, rows, box, &JpegSource::PreviewLines); });
  }

  ScanForm form_;
};

}  // namespace

// Whatever follows the start marker, stray bytes before the next marker
// among them, is the JPEG reader's to read or refuse.
const Format kFormat = {[](const QByteArray& head) { return head.startsWith("\xFF\xD8"); },
                        OpenAs<JpegSource>};

}  // namespace picture::jpeg
