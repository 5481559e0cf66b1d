#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

namespace picture {

// A picture still in its file: its natural size is known, and its pixels are
// decoded as they are asked for, each request reading the file as it was
// opened.
class Source {
 public:
  virtual ~Source() = default;

  // Whether Rows and Preview may be asked at once, each on a thread of its
  // own, and each costs enough that running them side by side saves time
  // (a large JPEG, whose every decode reads the whole file).
  virtual bool DecodesSideBySide() const { return false; }

  // Pictures of up to this many pixels are decoded whole when they are
  // opened, and what is asked of them taken from that, where one whole
  // decode of a small picture costs less than a decode of some rows and a
  // reduced one. Each reader's figure is measured (bench/pictures); by
  // default 4 megapixels.
  virtual std::int64_t WholeUpTo() const { return std::int64_t{4} << 20; }

  // The natural size in pixels, both sides above 0.
  virtual QSize Size() const = 0;

  // The whole picture, decoded as the reader decodes it.
  virtual QImage Whole() const = 0;

  // Only the rows `rows` (sorted, unique, each below Size().height()) of the
  // whole picture: an image of rows.size() rows of the natural width, pixel
  // for pixel those rows of Whole(). Throws DecodeError as Whole() would.
  virtual QImage Rows(const std::vector<int>& rows) const = 0;

  // The whole picture reduced for a box of `box` pixels that stretches it to
  // fill itself: an image no smaller than the box where the picture is not,
  // and no larger than a few times the box. It shows the same picture as
  // Whole(), its pixels not necessarily those a reduction of Whole() gives.
  // Throws DecodeError as Whole() would.
  virtual QImage Preview(QSize box) const;

  // What a pick asks of a picture in its file: the rows the source box
  // keeps, as Rows(rows) gives them, and the preview for `box`, as
  // Preview(box) gives it.
  struct Pick {
    QImage rows;
    QImage preview;
  };
  // Both at once: a reader that can gives them from one pass over its file.
  // By default, Rows and then Preview. Throws DecodeError as Whole() would.
  virtual Pick RowsAndPreview(const std::vector<int>& rows, QSize box) const;

 protected:
  // The rows and columns Preview samples from a picture of `size` for
  // `box`: for each side, every pixel of a side no more than twice four
  // times the box's, else four times the box's side of them, evenly spread.
  static std::vector<int> PreviewLines(int side, int boxSide);
};

}  // namespace picture
