/*
 * Decodes the headers at the start of a metafile and gives checked access to its bytes. ReadHeader
 * fetches the first bytes through Reader::At, tests for the optional placeable header, then for
 * the standard one, and leaves the offset where the records begin. Short or malformed input ends
 * in Fail, which throws, so no half-filled Header is returned.
 */
#include "picture/metafile/records.h"

#include <utility>

namespace picture::metafile {

Bytes::Bytes(QByteArray data) : data_(std::move(data)), size_(data_.size()) {}

Bytes::Bytes(int fd, std::int64_t size) : fd_(fd), size_(size) {}

namespace detail {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableBytes = 22;
constexpr qsizetype kStandardBytes = 18;

// A file is read this much at a time, so that a record costs a system call
// only once in many records.
constexpr std::size_t kReadBytes = std::size_t{256} << 10;

}  // namespace

Reader::Reader(const Bytes& bytes)
    : in_(bytes.Memory()
              ? core::Input(reinterpret_cast<const std::uint8_t*>(bytes.Memory()->constData()), bytes.Size())
              : core::Input(bytes.Fd(), bytes.Size(), kReadBytes)) {}

const uchar* Reader::At(std::int64_t at, std::int64_t count) {
  // The cast to size_t below would turn a negative count into a huge one.
  if (count < 0) Fail(kCut);
  const std::span<const std::uint8_t> bytes = in_.At(at, std::size_t(count));
  if (bytes.size() != std::size_t(count)) Fail(kCut);
  return bytes.data();
}

bool StandardHeaderAt(const QByteArray& data, qsizetype at) {
  // An `at` past the end gives a negative difference and is refused here too.
  if (data.size() - at < 6) return false;
  const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
  const quint16 type = ReadU16(p), words = ReadU16(p + 2), version = ReadU16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool PlaceableKey(const QByteArray& data) {
  return data.size() >= 4 && ReadU32(reinterpret_cast<const uchar*>(data.constData())) == kPlaceableKey;
}

Header ReadHeader(Reader& in) {
  // Asking for no more than the file holds lets the checks below name the cause, instead of At
  // failing with kCut.
  const std::int64_t headBytes = std::min<std::int64_t>(in.Size(), kPlaceableBytes + kStandardBytes);
  // Nothing is copied: `data` and `p` point into the reader's bytes, so in.At must not be called
  // again before the last read.
  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(in.At(0, headBytes)), qsizetype(headBytes));
  Header header;
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  qsizetype at = 0;
  if (PlaceableKey(data)) {
    if (data.size() < kPlaceableBytes + kStandardBytes) Fail(kBrokenHeader);
    header.placeable = true;
    // The corners are signed: 0xFFFF is -1, not 65535.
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
    // StandardHeaderAt needs only 6 bytes, so 6 to 17 bytes can get this far.
    Fail(kBrokenHeader);
  }
  header.objectCount = ReadU16(p + at + 10);
  // 18 without a placeable header, 22 + 18 = 40 with one.
  header.firstRecord = at + kStandardBytes;
  return header;
}

}  // namespace detail

}  // namespace picture::metafile
