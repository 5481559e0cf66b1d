#pragma once
// Metafiles made to cost a pick as much as their records can make it: each
// is small or quick to write, and asks for far more work or memory than its
// picture needs. The benchmark measures a pick of each, the tests check what
// the reader does with them, and small ones are kept as the fuzzers'
// regression inputs (fuzz/corpus/metafile/regress-*).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "wmf_writer.h"

namespace hostile {

// `lines` polylines of `points` points on `w`, zigzagging from the top of a
// 256 × 16,384 picture to its bottom and back, each point a column further on.
inline test::WmfWriter Zigzags(test::WmfWriter w, int lines, int points) {
  std::vector<QPoint> zigzag(static_cast<std::size_t>(points));
  for (std::size_t i = 0; i < zigzag.size(); ++i) zigzag[i] = QPoint(int(i % 256), i % 2 ? 16383 : 0);
  for (int i = 0; i < lines; ++i) w.Polyline(zigzag);
  return w;
}

// On a 1000 × 1000 window, `count` times: a font of a face that no system
// has (each its own name, in the Japanese character set), selected, two
// Japanese characters drawn in it, the font deleted. About 86 bytes each,
// and each asks the system's font matching for a face it cannot find.
inline QByteArray ManyFonts(int count) {
  test::WmfWriter w;
  w.WindowExt(1000, 1000).BkMode(1);
  for (int i = 0; i < count; ++i) {
    const QByteArray face = "NoSuchFace" + QByteArray::number(i);
    w.Font(-12 - i % 7, face, 128)
        .Select(0)
        .TextOut(i * 37 % 980, i * 53 % 990, "\x82\xa0\x82\xa2")
        .Delete(0);
  }
  return w.Bytes();
}

// On a 256 × 16,384 window, `lines` polylines of `points` points (at most
// 65,535) each, zigzagging from the top to the bottom and back, each point a
// column further on, drawn with a pen `width` units wide: four bytes a
// segment, and each segment crosses every row of the picture.
inline QByteArray ThickPens(int lines, int points, int width) {
  test::WmfWriter w;
  w.WindowExt(256, 16384).Pen(0, width, 0xFF0000FF).Select(0);
  return Zigzags(w, lines, points).Bytes();
}

// A small drawing on a 300 × 200 window, then one record of `bytes` that no
// drawing reads (a printer's escape), then the end: written to `path` with
// the record's bytes left a hole, so that the file takes almost nothing on
// disk whatever its size. Returns whether the file was written.
inline bool WriteLongEscape(const std::string& path, std::int64_t bytes) {
  test::WmfWriter w;
  w.WindowExt(300, 200).Brush(0, 0xFFFF0000).Select(0).Rectangle(20, 20, 280, 180);
  const std::int64_t words = 3 + bytes / 2;
  QByteArray head = w.Bytes(false);
  test::WmfWriter::AppendU32(head, quint32(words));
  test::WmfWriter::AppendU16(head, 0x0626);
  QByteArray end;
  test::WmfWriter::AppendU32(end, 3);
  test::WmfWriter::AppendU16(end, 0);
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(head) == head.size() &&
         file.seek(head.size() + words * 2 - 6) && file.write(end) == end.size();
}

}  // namespace hostile
