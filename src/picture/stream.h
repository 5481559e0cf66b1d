#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/error.h"
#include "picture/decode.h"

namespace picture {

// Runs decode(stream) over a stream of its own of the file open as `fd`,
// from its start, so that the descriptor's offset stays where it was.
template <class Decode>
auto WithStream(int fd, Decode decode) -> decltype(decode(nullptr)) {
  const int own = ::dup(fd);
  std::FILE* stream = own < 0 ? nullptr : ::fdopen(own, "rb");
  if (!stream) {
    const int error = errno;
    if (own >= 0) ::close(own);
    throw DecodeError(core::Cause(error, core::Doing::ReadingFile));
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(stream, std::fclose);
  std::rewind(stream);
  return decode(stream);
}

}  // namespace picture
