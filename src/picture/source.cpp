#include "picture/source.h"

#include <algorithm>
#include <cstdint>

namespace picture {

namespace {

// The most Preview asks of Rows at once, in bytes of 32-bit pixels.
constexpr std::int64_t kPreviewRequestBytes = std::int64_t{4} << 20;
constexpr std::size_t kPreviewRequests = 4;

}  // namespace

std::vector<int> Source::PreviewLines(int side, int boxSide) {
  // As a box thins a large picture before it smooths it: a few times the
  // box's size keeps the smoothing's look and costs only the result.
  const std::int64_t near = std::int64_t{4} * std::max(boxSide, 1);
  std::vector<int> lines;
  if (side <= 2 * near) {
    for (int i = 0; i < side; ++i) lines.push_back(i);
    return lines;
  }
  for (std::int64_t i = 0; i < near; ++i) lines.push_back(int((2 * i + 1) * side / (2 * near)));
  return lines;
}

QImage Source::Preview(QSize box) const {
  const QSize size = Size();
  const std::vector<int> rows = PreviewLines(size.height(), box.height());
  const std::vector<int> columns = PreviewLines(size.width(), box.width());
  if (int(rows.size()) == size.height() && int(columns.size()) == size.width()) return Whole();
  // The rows are asked for a few at a time, so that what is held beside the
  // preview stays small, in at most kPreviewRequests requests, since a
  // reader may go through its whole file for each (a run-length bitmap).
  const std::size_t perRequest = std::max(
      (rows.size() + kPreviewRequests - 1) / kPreviewRequests,
      std::size_t(std::max<std::int64_t>(1, kPreviewRequestBytes / (std::int64_t{4} * size.width()))));
  QImage preview;
  for (std::size_t first = 0; first < rows.size(); first += perRequest) {
    const std::vector<int> some(rows.begin() + std::ptrdiff_t(first),
                                rows.begin() + std::ptrdiff_t(std::min(rows.size(), first + perRequest)));
    const QImage held = Rows(some);
    if (preview.isNull()) preview = QImage(int(columns.size()), int(rows.size()), held.format());
    for (int y = 0; y < held.height(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(held.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(preview.scanLine(int(first) + y));
      for (std::size_t x = 0; x < columns.size(); ++x) to[x] = from[columns[x]];
    }
  }
  return preview;
}

Source::Pick Source::RowsAndPreview(const std::vector<int>& rows, QSize box) const {
  Pick pick;
  pick.rows = Rows(rows);
  pick.preview = Preview(box);
  return pick;
}

}  // namespace picture
