#pragma once
// What the loader knows of a picture format: how its files begin, and its
// reader as a Source over an open file.

#include <QByteArray>
#include <cstdint>
#include <memory>

#include "picture/source.h"

namespace picture {

struct Format {
  // Whether a file whose first bytes (up to 64 of them) are `head` is of
  // this format. The mark alone decides: whatever follows it is the
  // reader's to read or refuse.
  bool (*recognise)(const QByteArray& head);
  // The picture in the file open as `fd`, which holds `size` bytes and
  // stays open while the source lives; its natural size is read at once.
  // Every decode reads the file by position, never moving its offset.
  // Throws DecodeError for a file the reader refuses before it decodes.
  std::unique_ptr<const Source> (*open)(int fd, std::int64_t size);
};

}  // namespace picture
