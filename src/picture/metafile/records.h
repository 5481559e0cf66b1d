#pragma once

// Reading a metafile's bytes: its headers, its chain of records and the
// parameters of one record.

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/input.h"
#include "core/le.h"
#include "picture/metafile/metafile.h"

namespace picture::metafile::detail {

inline constexpr char kNotMetafile[] = "メタファイルではありません。";
inline constexpr char kBrokenHeader[] = "メタファイルのヘッダーが壊れています。";
inline constexpr char kBrokenRecord[] = "メタファイルの記録が壊れています。";
inline constexpr char kBadSize[] = "メタファイルの大きさが正しくありません。";
inline constexpr char kNoSize[] = "メタファイルの大きさがわかりません（何も描かれていません）。";
// What a metafile asks for is more than a picture of its size may cost: a
// side or a bitmap past its bound, or a clipping of too many pieces.
inline constexpr char kTooLarge[] = "メタファイルの絵が大きすぎます。";
// Its records would take longer to draw than a pick may: too many of them,
// or too much work in them (fonts made, edges filled, wide or dashed lines,
// glyphs), whatever the picture's size.
inline constexpr char kTooCostly[] = "メタファイルの描画に時間がかかりすぎます（記録や描く量が多すぎます）。";
inline constexpr char kCut[] = "メタファイルが途中で切れているか、最後まで読めません。";

[[noreturn]] inline void Fail(const char* cause) { throw DecodeError(cause); }

// The file's little-endian numbers, read as everywhere else in the program.
inline quint16 ReadU16(const uchar* p) { return core::Le16(p); }
inline quint32 ReadU32(const uchar* p) { return core::Le32(p); }

enum Function : quint16 {
  kEof = 0x0000,
  kSaveDc = 0x001E,
  kSetPalEntries = 0x0037,
  kCreatePalette = 0x00F7,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kSetTextCharExtra = 0x0108,
  kRestoreDc = 0x0127,
  kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D,
  kSetTextAlign = 0x012E,
  kResizePalette = 0x0139,
  kDibCreatePatternBrush = 0x0142,
  kDeleteObject = 0x01F0,
  kCreatePatternBrush = 0x01F9,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kOffsetWindowOrg = 0x020F,
  kOffsetViewportOrg = 0x0211,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kOffsetClipRgn = 0x0220,
  kSelectPalette = 0x0234,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kScaleWindowExt = 0x0410,
  kScaleViewportExt = 0x0412,
  kExcludeClipRect = 0x0415,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kAnimatePalette = 0x0436,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
  kPatBlt = 0x061D,
  kCreateRegion = 0x06FF,
  kArc = 0x0817,
  kPie = 0x081A,
  kChord = 0x0830,
  kDibBitBlt = 0x0940,
  kExtTextOut = 0x0A32,
  kDibStretchBlt = 0x0B41,
  kSetDibToDev = 0x0D33,
  kStretchDib = 0x0F43,
};

// One record's parameters: the words after its size and function. Every read
// past the record's end throws DecodeError (kBrokenRecord).
class Params {
 public:
  Params(const uchar* p, qsizetype words) : p_(p), words_(words) {}
  qsizetype Words() const { return words_; }
  quint16 U16(qsizetype i) const {
    Need(i + 1);
    return ReadU16(p_ + 2 * i);
  }
  qint16 I16(qsizetype i) const { return qint16(U16(i)); }
  quint32 U32(qsizetype i) const { return U16(i) | quint32(U16(i + 1)) << 16; }
  const uchar* Bytes(qsizetype word, qsizetype count) const {
    Need(word + (count + 1) / 2);
    return p_ + 2 * word;
  }
  qsizetype BytesFrom(qsizetype word) const { return word >= words_ ? 0 : (words_ - word) * 2; }
  void Need(qsizetype words) const {
    if (words > words_) Fail(kBrokenRecord);
  }

 private:
  const uchar* p_;
  qsizetype words_;
};

// Reads a metafile's bytes from where they are held: a file a stretch at a
// time, by position, into a buffer of its own.
class Reader {
 public:
  explicit Reader(const Bytes& bytes);
  std::int64_t Size() const { return in_.Size(); }
  // The `count` bytes at `at`, valid until the next call. Throws DecodeError
  // (kCut) for bytes past the end or that the file no longer gives.
  const uchar* At(std::int64_t at, std::int64_t count);

 private:
  core::Input in_;
};

// The most of a record's parameters that are read: no record is drawn from
// more than this (the largest bitmap a record may carry, 16 megapixels of 32
// bits, with its header and colours), so a longer record is read no further.
inline constexpr std::int64_t kMaxRecordBytes = (std::int64_t{64} << 20) + (std::int64_t{1} << 20);

struct Header {
  bool placeable = false;
  int left = 0, top = 0, right = 0, bottom = 0, inch = 0;
  int objectCount = 0;
  std::int64_t firstRecord = 0;
};

bool StandardHeaderAt(const QByteArray& data, qsizetype at);
bool PlaceableKey(const QByteArray& data);

// Reads the placeable header (when there is one) and the standard header.
// Throws DecodeError (kNotMetafile or kBrokenHeader).
Header ReadHeader(Reader& in);

// Walks the records from `at`, calling `visit(function, params)` for each up to
// the end-of-file record, the end of the data, or a visit that gives false. Only
// a record for which `needs(function)` is true has its parameters read (at most
// kMaxRecordBytes of them); any other is visited with none. Throws DecodeError
// (kBrokenRecord) for a record whose size does not fit, and whatever `visit`
// throws.
template <typename Needs, typename Visit>
void WalkRecords(Reader& in, std::int64_t at, Needs&& needs, Visit&& visit) {
  const std::int64_t size = in.Size();
  while (at < size) {
    if (size - at < 6) Fail(kBrokenRecord);
    const uchar* head = in.At(at, 6);
    const std::int64_t words = ReadU32(head);
    const quint16 function = ReadU16(head + 4);
    if (words < 3 || words > (size - at) / 2) Fail(kBrokenRecord);
    if (function == kEof) return;
    const std::int64_t bytes = needs(function) ? std::min((words - 3) * 2, kMaxRecordBytes) : 0;
    if (!visit(function, Params(bytes ? in.At(at + 6, bytes) : head, qsizetype(bytes / 2)))) return;
    at += words * 2;
  }
}

}  // namespace picture::metafile::detail
