#pragma once
// What a reader that goes through its picture once, row by row, gives a
// pick: the rows the source box keeps, whole, and the preview's rows, each
// sampled at the preview's columns as it comes. Only those rows are ever
// written, so a reader passes over every other row without writing it.

#include <QImage>
#include <vector>

#include "picture/format.h"
#include "picture/source.h"

namespace picture {

// The places of the rows a pick keeps of a picture of a given width.
class PickRows {
 public:
  // The rows `rows`, kept whole in an image of rows.size() rows of `width`
  // in `format`, and the preview of the rows `previewRows` at the columns
  // `previewColumns` (each below the width), in the same format; each list
  // sorted and unique, any of them empty, and kept by the caller while this
  // lives. Throws DecodeError when memory is short.
  PickRows(int width, const std::vector<int>& rows, const std::vector<int>& previewRows,
           const std::vector<int>& previewColumns, QImage::Format format);

  // Where the `width` pixels of row y go, every one transparent black, or
  // nullptr for a row that neither keeps. Asked once for each row the
  // reader reaches, before it writes the row.
  QRgb* Line(int y);
  // Row y, whose place Line gave, is as the picture has it: the preview
  // takes its columns.
  void Done(int y);

  // Every row Line gives a place for, sorted.
  std::vector<int> Wanted() const;

  // The rows kept, and the preview (each the null image when not asked).
  Source::Pick Take();

 private:
  // The index of y in `lines`, or -1.
  static int IndexIn(const std::vector<int>& lines, int y);

  int width_;
  const std::vector<int>& rows_;
  const std::vector<int>& previewRows_;
  const std::vector<int>& previewColumns_;
  Source::Pick pick_;
  std::vector<QRgb> line_;  // a preview row that is not kept
};

// A reader's Source over a file whose decodes all go through the picture
// once (Pass): the rows, the preview, and both at once for a pick, each in
// one pass over the file.
template <class In = core::Input>
class OnePassSource : public FileReading<In> {
 public:
  QImage Rows(const std::vector<int>& rows) const override { return Once(rows, {}, {}).rows; }
  QImage Preview(QSize box) const override { return RowsAndPreview({}, box).preview; }
  Source::Pick RowsAndPreview(const std::vector<int>& rows, QSize box) const override {
    const QSize size = this->Size();
    return Once(rows, Source::PreviewLines(size.height(), box.height()),
                Source::PreviewLines(size.width(), box.width()));
  }

 protected:
  using FileReading<In>::FileReading;
  // One pass over the picture in `in` (at the file's start), giving what a
  // PickRows of these lists keeps of it.
  virtual Source::Pick Pass(In& in, const std::vector<int>& rows, const std::vector<int>& previewRows,
                            const std::vector<int>& previewColumns) const = 0;

 private:
  Source::Pick Once(const std::vector<int>& rows, const std::vector<int>& previewRows,
                    const std::vector<int>& previewColumns) const {
    return this->Read([&](In& in) { return Pass(in, rows, previewRows, previewColumns); });
  }
};

}  // namespace picture
