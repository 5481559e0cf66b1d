#include "picture/jpeg/jpeg.h"
// The decodes: the whole picture turned upright as its rows come, some of
// its rows, and the preview at a reduced scale of the DCT.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "picture/jpeg/cost.h"
#include "picture/jpeg/decompressor.h"
#include "picture/jpeg/image.h"
#include "picture/jpeg/library.h"
#include "picture/jpeg/pixels.h"

namespace picture::jpeg {

namespace {

using detail::AllocateImage;
using detail::CheckCoefficients;
using detail::CheckSize;
using detail::Decoding;
using detail::Decompressor;
using detail::FromInvertedCmyk;
using detail::kBandBytes;
using detail::kBandRows;
using detail::PlaceBand;
using detail::StoredLine;
using detail::UprightColumn;

// Reads the rows of an upright picture straight into its place.
void ReadRows(Decompressor& d, bool cmyk) {
  jpeg_decompress_struct& info = d.info;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = d.image.scanLine(int(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
    d.StopIfCut();
    if (cmyk) FromInvertedCmyk(row, int(info.output_width));
  }
}

// Reads the rows in bands and puts each band into its place in the upright
// picture. The band lives in the library's pool, which goes with the
// decoder whichever way this ends.
void ReadBands(Decompressor& d, int orientation, bool cmyk) {
  jpeg_decompress_struct& info = d.info;
  const int width = int(info.output_width), height = int(info.output_height);
  const qsizetype stride = qsizetype(width) * 4;
  const int bandRows = int(std::clamp<qsizetype>(kBandBytes / stride, 1, kBandRows));
  auto* band = static_cast<std::uint8_t*>((*info.mem->alloc_large)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t(stride) * bandRows));
  while (info.output_scanline < info.output_height) {
    const int y0 = int(info.output_scanline);
    const int rows = std::min(bandRows, height - y0);
    while (int(info.output_scanline) < y0 + rows) {
      JSAMPROW row = band + (qsizetype(info.output_scanline) - y0) * stride;
      jpeg_read_scanlines(&info, &row, 1);
      d.StopIfCut();
    }
    if (cmyk) FromInvertedCmyk(band, qsizetype(rows) * width);
    PlaceBand(d.image, band, stride, rows, y0, width, height, orientation);
  }
}

// Decodes the whole picture, at the output size set up, turned upright.
void DecodeUpright(Decompressor& d, int orientation) {
  jpeg_decompress_struct& info = d.info;
  jpeg_start_decompress(&info);
  // A file of several scans has been read to its end by now: a cut one is
  // refused before the picture is allocated.
  d.StopIfCut();
  const int width = int(info.output_width), height = int(info.output_height);
  const bool quarterTurn = orientation >= 5;
  d.image = AllocateImage(quarterTurn ? height : width, quarterTurn ? width : height);
  if (d.image.isNull()) throw DecodeError(core::kMemoryShort);
  const bool cmyk = info.out_color_space == JCS_CMYK;
  if (orientation == 1)
    ReadRows(d, cmyk);
  else
    ReadBands(d, orientation, cmyk);
  jpeg_finish_decompress(&info);
  d.StopIfCut();
}

// Skips the stored rows up to `row`.
void SkipTo(Decompressor& d, int row) {
  while (int(d.info.output_scanline) < row) {
    jpeg_skip_scanlines(&d.info, JDIMENSION(row) - d.info.output_scanline);
    d.StopIfCut();
  }
}

void ReadStoredRow(Decompressor& d, std::uint8_t* to, bool cmyk) {
  JSAMPROW row = to;
  jpeg_read_scanlines(&d.info, &row, 1);
  d.StopIfCut();
  if (cmyk) FromInvertedCmyk(to, qsizetype(d.info.output_width));
}

// The upright rows `rows` of a picture turned at most a half: only the
// stored rows that hold them are decoded, the others skipped.
void ReadSomeRows(Decompressor& d, const std::vector<int>& rows, int orientation, bool cmyk) {
  const int width = int(d.info.output_width), height = int(d.info.output_height);
  std::vector<std::pair<int, int>>& stored = d.stored;
  for (std::size_t i = 0; i < rows.size(); ++i)
    stored.emplace_back(StoredLine(orientation, width, height, rows[i]), int(i));
  std::sort(stored.begin(), stored.end());
  for (auto [row, index] : stored) {
    SkipTo(d, row);
    auto* to = reinterpret_cast<std::uint32_t*>(d.image.scanLine(index));
    ReadStoredRow(d, reinterpret_cast<std::uint8_t*>(to), cmyk);
    if (orientation == 2 || orientation == 3) std::reverse(to, to + width);
  }
}

// The upright rows `rows` of a picture turned a quarter: they are stored
// columns, so every stored row is decoded and those columns kept.
void ReadSomeColumns(Decompressor& d, const std::vector<int>& rows, int orientation, bool cmyk) {
  jpeg_decompress_struct& info = d.info;
  const int width = int(info.output_width), height = int(info.output_height);
  std::vector<int>& columns = d.columns;
  for (int row : rows) columns.push_back(StoredLine(orientation, width, height, row));
  auto* line = static_cast<std::uint32_t*>(
      (*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t(width) * 4));
  while (int(info.output_scanline) < height) {
    const int y = int(info.output_scanline);
    ReadStoredRow(d, reinterpret_cast<std::uint8_t*>(line), cmyk);
    const int x = UprightColumn(orientation, height, y);
    for (std::size_t i = 0; i < columns.size(); ++i)
      reinterpret_cast<std::uint32_t*>(d.image.scanLine(int(i)))[x] = line[columns[i]];
  }
}

}  // namespace

QSize UprightSize(core::Input& in) {
  return Decoding(in, [](Decompressor& d, int orientation) {
    jpeg_decompress_struct& info = d.info;
    CheckCoefficients(info);
    jpeg_calc_output_dimensions(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    return orientation >= 5 ? QSize(height, width) : QSize(width, height);
  });
}

QImage DecodeRows(core::Input& in, const std::vector<int>& rows) {
  return Decoding(in, [&rows](Decompressor& d, int orientation) {
    jpeg_decompress_struct& info = d.info;
    CheckCoefficients(info);
    jpeg_start_decompress(&info);
    d.StopIfCut();
    const int width = int(info.output_width), height = int(info.output_height);
    d.image = QImage(orientation >= 5 ? height : width, int(rows.size()), QImage::Format_RGB32);
    if (d.image.isNull() && !rows.empty()) throw DecodeError(core::kMemoryShort);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (orientation >= 5)
      ReadSomeColumns(d, rows, orientation, cmyk);
    else
      ReadSomeRows(d, rows, orientation, cmyk);
    // The rest is decoded too (its entropy only), so that a file broken or
    // cut there is refused as a whole decode refuses it.
    SkipTo(d, height);
    jpeg_finish_decompress(&info);
    d.StopIfCut();
    return std::move(d.image);
  });
}

QImage DecodePreview(core::Input& in, QSize box) {
  return Decoding(in, [box](Decompressor& d, int orientation) mutable {
    jpeg_decompress_struct& info = d.info;
    CheckCoefficients(info);
    if (orientation >= 5) box.transpose();
    // The smallest of the DCT's scales (an eighth to all of it) that is no
    // smaller than the box, or than the picture itself.
    for (int eighths = 1; eighths <= 8; ++eighths) {
      info.scale_num = unsigned(eighths);
      info.scale_denom = 8;
      jpeg_calc_output_dimensions(&info);
      if (int(info.output_width) >= std::min<int>(box.width(), int(info.image_width)) &&
          int(info.output_height) >= std::min<int>(box.height(), int(info.image_height)))
        break;
    }
    DecodeUpright(d, orientation);
    return std::move(d.image);
  });
}

QImage Decode(core::Input& in) {
  return Decoding(in, [](Decompressor& d, int orientation) {
    CheckSize(d.info);
    DecodeUpright(d, orientation);
    return std::move(d.image);
  });
}

}  // namespace picture::jpeg
