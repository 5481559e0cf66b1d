#include "picture/metafile/records.h"

#include <unistd.h>

#include <cerrno>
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
constexpr std::int64_t kReadBytes = std::int64_t{256} << 10;

}  // namespace

const uchar* Reader::At(std::int64_t at, std::int64_t count) {
  if (at < 0 || count < 0 || count > Size() - at) Fail(kCut);
  if (const QByteArray* memory = bytes_.Memory())
    return reinterpret_cast<const uchar*>(memory->constData()) + at;
  if (at >= bufferAt_ && at + count <= bufferAt_ + std::int64_t(buffer_.size()))
    return buffer_.data() + (at - bufferAt_);
  buffer_.resize(std::size_t(std::min(std::max(count, kReadBytes), Size() - at)));
  bufferAt_ = at;
  for (std::size_t got = 0; got < buffer_.size();) {
    const ssize_t n =
        ::pread(bytes_.Fd(), buffer_.data() + got, buffer_.size() - got, off_t(at) + off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      buffer_.clear();
      Fail(kCut);
    }
    got += std::size_t(n);
  }
  return buffer_.data();
}

bool StandardHeaderAt(const QByteArray& data, qsizetype at) {
  if (data.size() - at < 6) return false;
  const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
  const quint16 type = ReadU16(p), words = ReadU16(p + 2), version = ReadU16(p + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool PlaceableKey(const QByteArray& data) {
  return data.size() >= 4 && ReadU32(reinterpret_cast<const uchar*>(data.constData())) == kPlaceableKey;
}

Header ReadHeader(Reader& in) {
  const std::int64_t headBytes = std::min<std::int64_t>(in.Size(), kPlaceableBytes + kStandardBytes);
  const QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(in.At(0, headBytes)), qsizetype(headBytes));
  Header header;
  const auto* p = reinterpret_cast<const uchar*>(data.constData());
  qsizetype at = 0;
  if (PlaceableKey(data)) {
    if (data.size() < kPlaceableBytes + kStandardBytes) Fail(kBrokenHeader);
    header.placeable = true;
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
  header.objectCount = ReadU16(p + at + 10);
  header.firstRecord = at + kStandardBytes;
  return header;
}

}  // namespace detail

}  // namespace picture::metafile
