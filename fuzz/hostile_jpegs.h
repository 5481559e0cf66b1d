#pragma once
// JPEG files made to cost a pick as much as their headers can make it: each
// is a few hundred bytes of markers (or a sparse file of segments) and
// claims far more work or memory than its data holds. The benchmark
// measures a pick of each, the tests check what the reader does with them,
// and the small ones are kept as the fuzzers' regression inputs
// (fuzz/corpus/picture/regress-hostile-*), written by make_hostile_jpegs.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

namespace jpeg_markers {

inline void Put16(QByteArray& b, int v) {
  b.append(char(v >> 8 & 0xFF));
  b.append(char(v & 0xFF));
}

// A marker segment: FF `marker`, its length, `body`.
inline QByteArray Segment(int marker, const QByteArray& body) {
  QByteArray b;
  b.append(char(0xFF));
  b.append(char(marker));
  Put16(b, int(body.size()) + 2);
  return b + body;
}

// One quantisation table (number 0) of all ones.
inline QByteArray Quantisation() { return Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01')); }

// A frame header of `marker` (SOF9 sequential or SOF10 progressive, both
// arithmetic-coded) for side × side pixels of `sampling.size()` components,
// component c sampled sampling[c] (high nibble across, low down).
inline QByteArray Frame(int marker, int side, const std::vector<int>& sampling) {
  QByteArray body(1, '\x08');
  Put16(body, side);
  Put16(body, side);
  body.append(char(sampling.size()));
  for (std::size_t c = 0; c < sampling.size(); ++c) {
    body.append(char(c + 1));
    body.append(char(sampling[c]));
    body.append('\0');
  }
  return Segment(marker, body);
}

// A scan header over the components `components` (indexes), coding the
// band `from` to `through` at bit `low` (refining from `high` when not 0).
inline QByteArray Scan(const std::vector<int>& components, int from, int through, int high = 0, int low = 0) {
  QByteArray body(1, char(components.size()));
  for (int c : components) {
    body.append(char(c + 1));
    body.append('\0');
  }
  body.append(char(from));
  body.append(char(through));
  body.append(char(high << 4 | low));
  return Segment(0xDA, body);
}

// A restart every `mcus` MCUs.
inline QByteArray Restarts(int mcus) {
  QByteArray body;
  Put16(body, mcus);
  return Segment(0xDD, body);
}

// An EXIF segment holding only `orientation`.
inline QByteArray ExifOrientation(int orientation) {
  QByteArray body("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01", 16);
  body.append("\x01\x12\0\x03\0\0\0\x01", 8);
  Put16(body, orientation);
  body.append(QByteArray(6, '\0'));
  return Segment(0xE1, body);
}

inline QByteArray Start() { return QByteArray("\xFF\xD8", 2); }
inline QByteArray End() { return QByteArray("\xFF\xD9", 2); }

}  // namespace jpeg_markers

// An arithmetic-coded JPEG of one scan, side × side, whose components are
// sampled `sampling` (see Frame), with a restart every `restartMcus` MCUs
// (none when 0) and EXIF orientation `orientation`, holding no entropy data
// at all: its scan header is followed at once by the end marker, and the
// decoder reads the whole picture as zeros, as the standard allows.
inline QByteArray ArithmeticNoData(int side, const std::vector<int>& sampling, int restartMcus = 0,
                                   int orientation = 1) {
  using namespace jpeg_markers;
  QByteArray b = Start();
  if (orientation != 1) b += ExifOrientation(orientation);
  b += Quantisation() + Frame(0xC9, side, sampling);
  if (restartMcus) b += Restarts(restartMcus);
  std::vector<int> all;
  for (std::size_t c = 0; c < sampling.size(); ++c) all.push_back(int(c));
  return b + Scan(all, 0, 63) + End();
}

// A progressive arithmetic-coded JPEG, side × side, of `sampling.size()`
// components, with a restart every `restartMcus` MCUs (none when 0): a DC
// scan of all components, then `acScans` scans of the first component's
// AC band 1 to 63, each repeating the last, none holding any data.
inline QByteArray ProgressiveNoData(int side, const std::vector<int>& sampling, int acScans,
                                    int restartMcus = 0) {
  using namespace jpeg_markers;
  QByteArray b = Start() + Quantisation() + Frame(0xCA, side, sampling);
  if (restartMcus) b += Restarts(restartMcus);
  std::vector<int> all;
  for (std::size_t c = 0; c < sampling.size(); ++c) all.push_back(int(c));
  b += Scan(all, 0, 0);
  for (int i = 0; i < acScans; ++i) b += Scan({0}, 1, 63);
  return b + End();
}

// The same with each restart marker written where the decoder expects it
// (a scan of `blocks` blocks and a restart every block): the markers are
// all a scan holds, two bytes a block.
inline QByteArray ProgressiveRestartMarkers(int side, int acScans) {
  using namespace jpeg_markers;
  const int blocks = (side + 7) / 8 * ((side + 7) / 8);
  QByteArray markers;
  markers.reserve(qsizetype(blocks) * 2);
  for (int i = 0; i + 1 < blocks; ++i) {
    markers.append(char(0xFF));
    markers.append(char(0xD0 + i % 8));
  }
  QByteArray b = Start() + Quantisation() + Frame(0xCA, side, {0x11}) + Restarts(1);
  b += Scan({0}, 0, 0) + markers;
  for (int i = 0; i < acScans; ++i) b += Scan({0}, 1, 63) + markers;
  return b + End();
}

// A small JPEG `jpeg` (its start marker first) with APP1 segments of 64 KiB
// after its start marker, `bytes` of them in all, written to `path`: each
// an EXIF segment of no orientation, its mark and nothing else, the rest of
// its body left a hole, so that the file takes almost nothing on disk
// whatever its size. Returns whether it was written.
inline bool WriteWithSegments(const std::string& path, const QByteArray& jpeg, std::int64_t bytes) {
  constexpr qsizetype kSegment = 0xFFFF + 2;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(jpeg.left(2)) != 2) return false;
  const QByteArray head("\xFF\xE1\xFF\xFF", 4);
  const std::int64_t count = bytes / kSegment;
  for (std::int64_t i = 0; i < count; ++i) {
    if (!file.seek(2 + i * kSegment) || file.write(head) != head.size()) return false;
    if (file.write(QByteArray("Exif\0\0", 6)) != 6) return false;
  }
  return file.seek(2 + count * kSegment) && file.write(jpeg.mid(2)) == jpeg.size() - 2;
}

}  // namespace hostile
