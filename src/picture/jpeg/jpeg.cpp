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
using detail::CheckPickStore;
using detail::CheckSize;
using detail::CoefficientStore;
using detail::Decoding;
using detail::Decompressor;
using detail::FromInvertedCmyk;
using detail::kBandBytes;
using detail::kBandRows;
using detail::kMaxPickBytes;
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

// Skips the stored rows up to `row`, a band at a time, so that a file cut
// anywhere is refused as soon as the decoder reaches its end.
void SkipTo(Decompressor& d, int row) {
  while (int(d.info.output_scanline) < row) {
    jpeg_skip_scanlines(&d.info, std::min<JDIMENSION>(JDIMENSION(row) - d.info.output_scanline, 256));
    d.StopIfCut();
  }
}

void ReadStoredRow(Decompressor& d, std::uint8_t* to, bool cmyk) {
  JSAMPROW row = to;
  jpeg_read_scanlines(&d.info, &row, 1);
  d.StopIfCut();
  if (cmyk) FromInvertedCmyk(to, qsizetype(d.info.output_width));
}

// The stored picture at the output size set up, of only the rows `ys` and
// the columns `xs`, into `to`: each row kept taken as it comes, the rows
// between skipped, so that a picture far larger than the box is never held.
void ReadThinned(Decompressor& d, const std::vector<int>& xs, const std::vector<int>& ys, QImage& to) {
  jpeg_decompress_struct& info = d.info;
  const bool cmyk = info.out_color_space == JCS_CMYK;
  auto* line = static_cast<std::uint32_t*>((*info.mem->alloc_large)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t(info.output_width) * 4));
  for (std::size_t j = 0; j < ys.size(); ++j) {
    SkipTo(d, ys[j]);
    ReadStoredRow(d, reinterpret_cast<std::uint8_t*>(line), cmyk);
    auto* row = reinterpret_cast<std::uint32_t*>(to.scanLine(int(j)));
    for (std::size_t i = 0; i < xs.size(); ++i) row[i] = line[xs[i]];
  }
  SkipTo(d, int(info.output_height));
}

// Turns `stored` upright into `to` (for orientation 1, is it).
void Upright(const QImage& stored, int orientation, QImage& to) {
  if (orientation == 1) {
    to = stored;
    return;
  }
  const bool quarter = orientation >= 5;
  to = QImage(quarter ? stored.height() : stored.width(), quarter ? stored.width() : stored.height(),
              QImage::Format_RGB32);
  if (to.isNull()) throw DecodeError(core::kMemoryShort);
  PlaceBand(to, stored.constBits(), stored.bytesPerLine(), stored.height(), 0, stored.width(),
            stored.height(), orientation);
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

// The upright rows `rows` into d.image, and the rest of the file decoded
// too (its entropy only), so that a file broken or cut there is refused as
// a whole decode refuses it; after jpeg_start_decompress.
void ReadRowsAsked(Decompressor& d, const std::vector<int>& rows, int orientation) {
  jpeg_decompress_struct& info = d.info;
  const int width = int(info.output_width), height = int(info.output_height);
  // The rows were asked of the picture as it was picked; a file written over
  // since may hold a smaller one, whose stored lines they would run past.
  const int uprightHeight = orientation >= 5 ? width : height;
  for (const int row : rows)
    if (row < 0 || row >= uprightHeight) throw DecodeError(detail::kChanged);
  d.image = QImage(orientation >= 5 ? height : width, int(rows.size()), QImage::Format_RGB32);
  if (d.image.isNull() && !rows.empty()) throw DecodeError(core::kMemoryShort);
  const bool cmyk = info.out_color_space == JCS_CMYK;
  if (orientation >= 5)
    ReadSomeColumns(d, rows, orientation, cmyk);
  else
    ReadSomeRows(d, rows, orientation, cmyk);
  SkipTo(d, height);
  jpeg_finish_decompress(&info);
  d.StopIfCut();
}

// The iMCU rows a pick of a file of several scans keeps in full for the
// upright rows `rows`: each one's own and, for the context its upsampling
// reads, the ones above and below (a block smoothed reads only its
// neighbours' DC coefficients, which the store keeps of every block). A
// quarter turn reads every stored row, so keeps every one (no flags).
std::vector<bool> KeptRows(const jpeg_decompress_struct& info, const std::vector<int>& rows,
                           int orientation) {
  if (orientation >= 5 && !rows.empty()) return {};
  const int total = int(info.total_iMCU_rows);
  std::vector<bool> kept(std::size_t(total), false);
  int tallest = 1;
  for (int c = 0; c < info.num_components; ++c) tallest = std::max(tallest, info.comp_info[c].v_samp_factor);
  const int width = int(info.image_width), height = int(info.image_height);
  for (int row : rows) {
    const int m = StoredLine(orientation, width, height, row) / (DCTSIZE * tallest);
    for (int k = std::max(0, m - 1); k <= std::min(total - 1, m + 1); ++k) kept[std::size_t(k)] = true;
  }
  return kept;
}

// One component's sample at the DC coefficient `dc` of one of its blocks:
// the block's mean, as the inverse DCT at an eighth gives it.
int DcSample(int dc, const JQUANT_TBL* quant) {
  const int value = ((dc * (quant ? int(quant->quantval[0]) : 0) + 4) >> 3) + CENTERJSAMPLE;
  return std::clamp(value, 0, MAXJSAMPLE);
}

std::uint8_t Clamped(double v) { return std::uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }

// The pixel, B G R X in memory, of the components' samples `s` in the
// file's colour space (CMYK ones inverted, as Adobe writes them).
void DcPixel(const jpeg_decompress_struct& info, const int* s, std::uint8_t* to) {
  const double cb = s[1] - 128.0, cr = s[2] - 128.0;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      to[0] = to[1] = to[2] = std::uint8_t(s[0]);
      to[3] = 0xFF;
      return;
    case JCS_RGB:
      to[0] = std::uint8_t(s[2]), to[1] = std::uint8_t(s[1]), to[2] = std::uint8_t(s[0]), to[3] = 0xFF;
      return;
    case JCS_CMYK:
      for (int i = 0; i < 4; ++i) to[i] = std::uint8_t(s[i]);
      return FromInvertedCmyk(to, 1);
    case JCS_YCCK:
      to[0] = std::uint8_t(255 - Clamped(s[0] + 1.402 * cr));
      to[1] = std::uint8_t(255 - Clamped(s[0] - 0.344136 * cb - 0.714136 * cr));
      to[2] = std::uint8_t(255 - Clamped(s[0] + 1.772 * cb));
      to[3] = std::uint8_t(s[3]);
      return FromInvertedCmyk(to, 1);
    default:
      to[0] = Clamped(s[0] + 1.772 * cb);
      to[1] = Clamped(s[0] - 0.344136 * cb - 0.714136 * cr);
      to[2] = Clamped(s[0] + 1.402 * cr);
      to[3] = 0xFF;
  }
}

// The preview of a file of several scans from its blocks' DC coefficients:
// the picture at an eighth, each pixel one block's mean, thinned as `lines`
// thins a picture for a box; into d.preview, turned upright. A null image
// where an eighth is smaller than the box (and the picture is not).
void DcPreview(Decompressor& d, int orientation, QSize box, PreviewLines lines) {
  const jpeg_decompress_struct& info = d.info;
  const int across = int((info.image_width + 7) / 8), down = int((info.image_height + 7) / 8);
  if (orientation >= 5) box.transpose();
  if (across < std::min<int>(box.width(), int(info.image_width)) ||
      down < std::min<int>(box.height(), int(info.image_height)))
    return;
  const std::vector<int> xs = lines(across, box.width()), ys = lines(down, box.height());
  QImage stored(int(xs.size()), int(ys.size()), QImage::Format_RGB32);
  if (stored.isNull()) throw DecodeError(core::kMemoryShort);
  int widest = 1, tallest = 1;
  for (int c = 0; c < info.num_components; ++c) {
    widest = std::max(widest, info.comp_info[c].h_samp_factor);
    tallest = std::max(tallest, info.comp_info[c].v_samp_factor);
  }
  int samples[4] = {0, 128, 128, 0};
  for (std::size_t j = 0; j < ys.size(); ++j) {
    std::uint8_t* to = stored.scanLine(int(j));
    for (std::size_t i = 0; i < xs.size(); ++i, to += 4) {
      for (int c = 0; c < std::min(info.num_components, 4); ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        samples[c] = DcSample(d.store.Dc(c, ys[j] * component.v_samp_factor / tallest,
                                         xs[i] * component.h_samp_factor / widest),
                              component.quant_table);
      }
      DcPixel(info, samples, to);
    }
  }
  Upright(stored, orientation, d.preview);
}

}  // namespace

ScanForm ReadForm(core::Input& in) {
  return Decoding(in, [](Decompressor& d, int orientation) {
    jpeg_decompress_struct& info = d.info;
    const bool scans = jpeg_has_multiple_scans(&info);
    if (scans) CheckPickStore(info);
    jpeg_calc_output_dimensions(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    return ScanForm{orientation >= 5 ? QSize(height, width) : QSize(width, height), bool(scans)};
  });
}

QImage DecodeRows(core::Input& in, const std::vector<int>& rows) {
  return Decoding(in, [&rows](Decompressor& d, int orientation) {
    CheckCoefficients(d.info);
    jpeg_start_decompress(&d.info);
    d.StopIfCut();
    ReadRowsAsked(d, rows, orientation);
    return std::move(d.image);
  });
}

Source::Pick DecodeScans(core::Input& in, const std::vector<int>& rows, QSize box, PreviewLines lines) {
  return Decoding(in, [&](Decompressor& d, int orientation) {
    jpeg_decompress_struct& info = d.info;
    std::vector<bool> kept = KeptRows(info, rows, orientation);
    const std::int64_t rowBytes =
        std::int64_t(rows.size()) * std::max(info.image_width, info.image_height) * 4;
    if (CoefficientStore::Bytes(info, kept) + rowBytes > kMaxPickBytes)
      throw DecodeError(TooLarge(info.image_width, info.image_height));
    d.store.Install(info, std::move(kept));
    jpeg_start_decompress(&info);
    d.StopIfCut();
    d.store.Settle();
    if (!box.isEmpty()) DcPreview(d, orientation, box, lines);
    ReadRowsAsked(d, rows, orientation);
    return Source::Pick{std::move(d.image), std::move(d.preview)};
  });
}

QImage DecodePreview(core::Input& in, QSize box, PreviewLines lines) {
  return Decoding(in, [box, lines](Decompressor& d, int orientation) mutable {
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
    // A picture far larger than the box, even at an eighth, is thinned as
    // its rows come, as a box thins it.
    std::vector<int>& xs = d.previewColumns;
    std::vector<int>& ys = d.previewRows;
    xs = lines(int(info.output_width), box.width());
    ys = lines(int(info.output_height), box.height());
    if (xs.size() == info.output_width && ys.size() == info.output_height) {
      DecodeUpright(d, orientation);
      return std::move(d.image);
    }
    jpeg_start_decompress(&info);
    d.StopIfCut();
    d.image = QImage(int(xs.size()), int(ys.size()), QImage::Format_RGB32);
    if (d.image.isNull()) throw DecodeError(core::kMemoryShort);
    ReadThinned(d, xs, ys, d.image);
    jpeg_finish_decompress(&info);
    d.StopIfCut();
    Upright(d.image, orientation, d.preview);
    return std::move(d.preview);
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
