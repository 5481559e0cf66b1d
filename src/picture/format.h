#pragma once
// What the loader knows of a picture format: how its files begin, and its
// reader as a Source over an open file.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/input.h"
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

// The open of a format whose Source is S, made from the descriptor and size.
template <class S>
std::unique_ptr<const Source> OpenAs(int fd, std::int64_t size) {
  return std::make_unique<S>(fd, size);
}

// The part a reader's Source over a file has in common with the others: the
// file, which each decode reads afresh from its start, by position, through
// an input of its own of type In (core::Input or one built on it) reading
// `block` bytes at a time.
template <class In = core::Input, std::size_t block = core::Input::kBlock>
class FileReading : public Source {
 protected:
  FileReading(int fd, std::int64_t size) : fd_(fd), bytes_(size) {}

  // What decode(input) gives over a new input of the file.
  template <class Decode>
  auto Read(Decode decode) const {
    In in(fd_, bytes_, block);
    return decode(in);
  }

 private:
  int fd_;
  std::int64_t bytes_;
};

}  // namespace picture
