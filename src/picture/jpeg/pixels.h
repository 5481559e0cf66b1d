#pragma once
// What is done to the decoded pixels on their way into the picture: Adobe's
// inverted CMYK made RGB, and the stored rows turned upright.

#include <QImage>
#include <cstdint>

namespace picture::jpeg::detail {

// Adobe writes inverted CMYK: the `count` pixels of four bytes C, M, Y, K
// at `px` become B, G, R, X.
void FromInvertedCmyk(std::uint8_t* px, qsizetype count);

// A picture with an EXIF orientation other than 1 is read in bands of rows,
// and each band is put straight into its place in the upright picture: no
// second picture-sized copy is made to be turned afterwards. For a quarter
// turn a stored column becomes an upright row, so each upright row gets a
// band's height of neighbouring pixels at a time; the taller the band, the
// fewer scattered writes (16 rows cost half again as much as 64).

// At most 64 rows (a quarter turn then writes 256 neighbouring bytes to each
// upright row per band) and at most 2 MiB, however wide the picture.
inline constexpr int kBandRows = 64;
inline constexpr qsizetype kBandBytes = qsizetype{2} << 20;

// Puts `rows` stored rows from `y0` on (`band`, 32-bit pixels, `stride`
// bytes apart) of a stored picture of `width` × `height` into `upright`,
// for orientation 2 to 8.
void PlaceBand(QImage& upright, const std::uint8_t* band, qsizetype stride, int rows, int y0, int width,
               int height, int orientation);

// Where upright row `row` of a picture stored as `width` × `height` lies in
// the stored picture: for a turn of at most a half, the stored row that
// holds it and whether it runs backwards; for a quarter turn, the stored
// column that holds it.
inline int StoredLine(int orientation, int width, int height, int row) {
  if (orientation == 3 || orientation == 4) return height - 1 - row;
  if (orientation == 7 || orientation == 8) return width - 1 - row;
  return row;
}

// The upright column that stored row `storedRow` becomes under a quarter turn.
inline int UprightColumn(int orientation, int height, int storedRow) {
  return orientation == 5 || orientation == 8 ? storedRow : height - 1 - storedRow;
}

}  // namespace picture::jpeg::detail
