/*
 * Tells a metafile from other data by its opening bytes and turns its one or two headers into a
 * Header, refusing data too short to hold them.
 */
#include "picture/metafile/records.h"

namespace picture::metafile::detail {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableBytes = 22;
constexpr qsizetype kStandardBytes = 18;

}  // namespace

bool StandardHeaderAt(const QByteArray& data, qsizetype at) {
  // Covers only the six bytes read below, so a caller reading further into the header must check
  // the size itself.
  if (data.size() - at < 6) return false;
  const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
  const quint16 type = ReadU16(p), words = ReadU16(p + 2), version = ReadU16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool PlaceableKey(const QByteArray& data) {
  return data.size() >= 4 && ReadU32(reinterpret_cast<const uchar*>(data.constData())) == kPlaceableKey;
}

Header ReadHeader(const QByteArray& data) {
  Header header;
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  qsizetype at = 0;
  if (PlaceableKey(data)) {
    if (data.size() < kPlaceableBytes + kStandardBytes) Fail(kBrokenHeader);
    header.placeable = true;
    // The corners are signed, so 0xFFFF reads as -1, while inch stays unsigned and may be 0.
    header.left = qint16(ReadU16(p + 6));
    header.top = qint16(ReadU16(p + 8));
    header.right = qint16(ReadU16(p + 10));
    header.bottom = qint16(ReadU16(p + 12));
    header.inch = ReadU16(p + 14);
    at = kPlaceableBytes;
    if (!StandardHeaderAt(data, at)) Fail(kBrokenHeader);
  } else if (!StandardHeaderAt(data, 0)) {
    Fail(kNotMetafile);
  } else if (data.size() < kStandardBytes) {
    Fail(kBrokenHeader);
  }
  // Both paths have checked the size by now; records start at byte 18, or at 40 after a placeable
  // header.
  header.objectCount = ReadU16(p + at + 10);
  header.firstRecord = at + kStandardBytes;
  return header;
}

}  // namespace picture::metafile::detail
