#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <span>

#include "picture/decode.h"

namespace picture::metafile {

// True when the bytes begin like a Windows metafile: the placeable header's key
// 0x9AC6CDD7 (little-endian bytes D7 CD C6 9A), or a standard 18-byte header
// (type 1 or 2, header size 9 words, version 0x0100 or 0x0300).
bool Recognise(const QByteArray& head);

// A metafile's bytes: held in memory, or read from an open file by position
// as its records are played, so that what a file costs in memory is its
// largest record, never its size.
class Bytes {
 public:
  // The bytes `data` (a metafile in memory is its bytes, hence implicit).
  Bytes(QByteArray data);
  // The first `size` bytes of the open file `fd`, read by position so that
  // every read may share the descriptor. It stays the caller's, and must
  // stay open while these bytes are played; a file that has shrunk since is
  // refused as cut.
  Bytes(int fd, std::int64_t size);

  std::int64_t Size() const { return size_; }
  // The bytes in memory, or null for a file.
  const QByteArray* Memory() const { return fd_ < 0 ? &data_ : nullptr; }
  int Fd() const { return fd_; }

 private:
  QByteArray data_;
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// A picture of up to this many pixels is drawn whole when it is opened and its
// rows taken from that, a larger one only as its rows are asked for: drawing
// the rows the icon reads costs less than the whole drawing at every size.
inline constexpr std::int64_t kWholeUpTo = 0;

// The picture's natural size: a placeable file's box at 96 pixels per inch, else
// the first window extent the file sets at one pixel a unit, else the bounds of
// what its records draw; each side at most 65,535 pixels. Nothing of the
// picture's size is allocated; a file sized by its drawing has its records
// played (without painting) to learn it. Throws DecodeError as RenderRows
// does, for every file it refuses before it draws.
QSize NaturalSize(const Bytes& data);

// Plays the metafile onto a transparent image (QImage::Format_ARGB32_Premultiplied,
// filled with 0) of its natural size, which must fit the decoding limit. Every
// pixel the records leave alone stays transparent. Throws DecodeError for a
// file that is not a metafile, is malformed or cut, asks for more than the
// limits or for more drawing than the work budget (core::kMaxMetafileWork),
// or meets memory that is short; the picture is the only large allocation.
// Text is drawn in the fonts of the QGuiApplication, which must exist; so for
// the calls below.
QImage Render(const Bytes& data);

// The most rows RenderRows draws in one play of the records, in bytes: the
// 29 rows the icon reads of the widest picture (65,535 pixels, 256 KiB a
// row) are drawn in one.
inline constexpr std::int64_t kRowsBytes = std::int64_t{8} << 20;

// The rows `rows` (picture rows of the natural size) of what Render gives, pixel
// for pixel: row i of the result (rows.size() rows, the natural width, the same
// format) is picture row rows[i]; a row outside the picture is transparent, and
// no rows give the null image. The records are played once for as many of the
// rows as `playBytes` holds (at least one row): they draw on the picture's full
// size, whose memory is taken only on the rows drawn, so what is held follows
// the rows asked for, never the picture's height. Any side up to 65,535 pixels.
// Throws DecodeError as Render does, but for the decoding limit.
QImage RenderRows(const Bytes& data, std::span<const int> rows, std::int64_t playBytes = kRowsBytes);

// The picture stretched to fill `box` (its aspect ratio ignored), as the
// preview shows it: its records played afresh at the box's size, so that
// lines and text are as sharp as the box's pixels allow and what it costs
// follows the box, not the picture. The same format as Render; an empty box
// gives the null image. Throws DecodeError as RenderRows does.
QImage RenderPreview(const Bytes& data, QSize box);

}  // namespace picture::metafile
