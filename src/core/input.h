#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace core {

// Bytes read forward, with jumps, from a file or from a block of memory; the
// same reads either way. A file is read by position (pread), never moving its
// descriptor's offset, so that several inputs may read one descriptor at
// once, each on a thread of its own; it is read through a buffer of its own,
// so that a large file costs no more memory than a small one. Each block
// read from a file first looks at the thread's stop request (core/stop.h)
// and throws Stopped when it is set, so that a long read can be stopped.
class Input {
 public:
  // The buffer's size unless told otherwise: a reader that jumps about (a
  // bitmap's rows read at their places) reads a block for each jump.
  static constexpr std::size_t kBlock = std::size_t{64} << 10;

  // The file open as `fd`, from its start, read `block` bytes at a time;
  // `size` is what it held when it was opened (reads go on to its end,
  // wherever that is now).
  Input(int fd, std::int64_t size, std::size_t block = kBlock);
  // The `size` bytes at `data`, which outlive the input.
  Input(const std::uint8_t* data, std::int64_t size);

  std::int64_t Position() const { return end_position_ - (end_ - next_); }
  std::int64_t Size() const { return size_; }

  // Reads up to n bytes; how many there were before the input ended (or a
  // read of the file failed).
  std::size_t Read(void* to, std::size_t n);

  // The next byte, or -1 at the input's end.
  int Byte() {
    if (next_ == end_ && !Fill()) return -1;
    return *next_++;
  }

  // The bytes from the position on that are at hand at once (the rest of
  // the buffer, refilled when it is empty, with `most` bytes at most),
  // passed over; empty at the input's end. They stay valid until the next
  // call on the input. A reader that expects to jump again after a few
  // bytes (from one segment's header to the next) asks for fewer than a
  // block, so that what it jumps over is not read.
  std::span<const std::uint8_t> Take(std::size_t most = SIZE_MAX);

  // Moves to byte `to`; false where it cannot (before the start, or past
  // the end of a block of memory).
  bool Seek(std::int64_t to);

  // The `count` bytes at `at`, together in memory, and the position moved
  // past them; empty where they are not all there (before the start, past
  // the size the input was given, or no longer in the file). They stay
  // valid until the next call on the input. A file's buffer grows to hold
  // them, so a reader that asks for its records whole (a metafile's) holds
  // its largest record, never the file.
  std::span<const std::uint8_t> At(std::int64_t at, std::size_t count);

 private:
  bool Fill(std::size_t most = SIZE_MAX);

  int fd_ = -1;
  std::size_t block_ = 0;
  std::size_t capacity_ = 0;  // the buffer's size: the block, or the most At asked for
  std::int64_t size_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* begin_ = nullptr;  // the buffer's or the memory's start
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::int64_t end_position_ = 0;  // the input position of end_
};

}  // namespace core
