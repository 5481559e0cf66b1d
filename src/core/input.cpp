/*
 * Serves bytes in order or by position, from a descriptor through a buffer or straight from
 * memory. The unread bytes lie between next_ and end_, and end_position_ is the offset at which
 * the next sequential read of the descriptor starts. Read and Take use up the buffered bytes
 * before Fill fetches more, while Seek and At move the position.
 */
#include "core/input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/stop.h"

namespace core {

namespace {

// Reads up to n bytes at `offset` of `fd`, as many as there are before the
// file's end (or an error).
std::size_t ReadAt(int fd, std::uint8_t* to, std::size_t n, std::int64_t offset) {
  std::size_t done = 0;
  // pread may return fewer bytes than asked, hence the loop. An error and the file's end both just
  // give a short count, so callers cannot tell them apart.
  while (done < n) {
    const ssize_t got = ::pread(fd, to + done, n - done, off_t(offset) + off_t(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += std::size_t(got);
  }
  return done;
}

}  // namespace

Input::Input(int fd, std::int64_t size, std::size_t block)
    : fd_(fd), block_(block), capacity_(block), size_(size), buffer_(new std::uint8_t[block]) {
  begin_ = next_ = end_ = buffer_.get();
}

Input::Input(const std::uint8_t* data, std::int64_t size)
    : size_(size), begin_(data), next_(data), end_(data + size), end_position_(size) {}

std::size_t Input::Read(void* to, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(to);
  std::size_t done = std::min(n, std::size_t(end_ - next_));
  std::memcpy(out, next_, done);
  next_ += done;
  if (done == n || fd_ < 0) return done;
  // Large reads go straight to their destination.
  if (n - done >= block_) {
    ThrowIfStopped();
    const std::size_t got = ReadAt(fd_, out + done, n - done, end_position_);
    end_position_ += std::int64_t(got);
    return done + got;
  }
  // Less than a block is still missing here, so one Fill is enough unless the file ends first.
  if (!Fill()) return done;
  const std::size_t more = std::min(n - done, std::size_t(end_ - next_));
  std::memcpy(out + done, next_, more);
  next_ += more;
  return done + more;
}

// The span points into the input's own storage; for a descriptor, a later refill overwrites it.
// `most` limits only the refill: bytes already buffered are returned whole.
std::span<const std::uint8_t> Input::Take(std::size_t most) {
  if (next_ == end_ && !Fill(most)) return {};
  const std::span<const std::uint8_t> bytes(next_, std::size_t(end_ - next_));
  next_ = end_;
  return bytes;
}

bool Input::Seek(std::int64_t to) {
  const std::int64_t bufferStart = end_position_ - (end_ - begin_);
  if (to >= bufferStart && to <= end_position_) {
    next_ = begin_ + (to - bufferStart);
    return true;
  }
  if (fd_ < 0 || to < 0) return false;
  // Nothing is read yet, and `to` is not compared with size_: a position past the end is accepted,
  // and the next read finds nothing.
  end_position_ = to;
  next_ = end_ = begin_;
  return true;
}

std::span<const std::uint8_t> Input::At(std::int64_t at, std::size_t count) {
  // Subtracting from size_ avoids the overflow that at + count could cause.
  if (at < 0 || at > size_ || std::int64_t(count) > size_ - at) return {};
  const std::int64_t bufferStart = end_position_ - (end_ - begin_);
  if (fd_ < 0 || (at >= bufferStart && at + std::int64_t(count) <= end_position_)) {
    next_ = begin_ + (at - bufferStart) + count;
    return {begin_ + (at - bufferStart), count};
  }
  if (count > capacity_) {
    buffer_.reset(new std::uint8_t[count]);
    capacity_ = count;
  }
  // Reads at least a block where the file has one: with a block of 4096, 10 bytes wanted at 100 of
  // a 1000-byte file fetch 900.
  const std::size_t wanted = std::size_t(std::min(std::int64_t(std::max(count, block_)), size_ - at));
  const std::size_t got = ReadAt(fd_, buffer_.get(), wanted, at);
  begin_ = buffer_.get();
  end_ = begin_ + got;
  end_position_ = at + std::int64_t(got);
  if (got < count) {
    next_ = end_;
    return {};
  }
  next_ = begin_ + count;
  return {begin_, count};
}

bool Input::Fill(std::size_t most) {
  if (fd_ < 0 || most == 0) return false;
  ThrowIfStopped();
  const std::size_t got = ReadAt(fd_, buffer_.get(), std::min(block_, most), end_position_);
  end_position_ += std::int64_t(got);
  next_ = begin_;
  end_ = next_ + got;
  return got > 0;
}

}  // namespace core
