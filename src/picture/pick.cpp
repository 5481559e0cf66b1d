/*
 * Sorts the rows of a single pass into two images. Line hands out a kept row's own scan line, or
 * one shared buffer for a row only the preview needs, so Done must follow before Line is called
 * for another row. Take comes last, as it moves both images out.
 */
#include "picture/pick.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "picture/decode.h"

namespace picture {

PickRows::PickRows(int width, const std::vector<int>& rows, const std::vector<int>& previewRows,
                   const std::vector<int>& previewColumns, QImage::Format format)
    : width_(width), rows_(rows), previewRows_(previewRows), previewColumns_(previewColumns) {
  if (!rows.empty()) pick_.rows = NewImage(width, int(rows.size()), format);
  if (!previewRows.empty() && !previewColumns.empty())
    pick_.preview = NewImage(int(previewColumns.size()), int(previewRows.size()), format);
}

// Binary search, so `lines` must be sorted: in {2, 5, 9}, 5 gives 1, while 6 stops at 9 and gives
// -1.
int PickRows::IndexIn(const std::vector<int>& lines, int y) {
  const auto at = std::lower_bound(lines.begin(), lines.end(), y);
  return at != lines.end() && *at == y ? int(at - lines.begin()) : -1;
}

QRgb* PickRows::Line(int y) {
  if (const int i = IndexIn(rows_, y); i >= 0) return reinterpret_cast<QRgb*>(pick_.rows.scanLine(i));
  if (pick_.preview.isNull() || IndexIn(previewRows_, y) < 0) return nullptr;
  // Clears what the previous preview row left in the buffer.
  line_.assign(std::size_t(width_), 0);
  return line_.data();
}

void PickRows::Done(int y) {
  const int at = IndexIn(previewRows_, y);
  if (at < 0 || pick_.preview.isNull()) return;
  // A row in both lists was written to the kept image, not to line_.
  const int kept = IndexIn(rows_, y);
  const QRgb* from = kept >= 0 ? reinterpret_cast<const QRgb*>(pick_.rows.constScanLine(kept)) : line_.data();
  auto* to = reinterpret_cast<QRgb*>(pick_.preview.scanLine(at));
  for (std::size_t x = 0; x < previewColumns_.size(); ++x) to[x] = from[previewColumns_[x]];
}

std::vector<int> PickRows::Wanted() const {
  if (pick_.preview.isNull()) return rows_;
  std::vector<int> wanted;
  // A row in both lists comes out once: {1, 4} and {4, 7} give 1, 4, 7.
  std::set_union(rows_.begin(), rows_.end(), previewRows_.begin(), previewRows_.end(),
                 std::back_inserter(wanted));
  return wanted;
}

Source::Pick PickRows::Take() { return std::move(pick_); }

}  // namespace picture
