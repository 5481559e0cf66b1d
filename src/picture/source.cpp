#include "picture/source.h"

#include <cstdint>

namespace picture {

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
  const QImage held = Rows(rows);
  QImage preview(int(columns.size()), int(rows.size()), held.format());
  for (int y = 0; y < preview.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(held.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(preview.scanLine(y));
    for (std::size_t x = 0; x < columns.size(); ++x) to[x] = from[columns[x]];
  }
  return preview;
}

}  // namespace picture
