// Feeds arbitrary bytes to the GIF reader: it must give the first picture
// or throw DecodeError; never crash, hang, leak or allocate past the
// decoding limit.

#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "picture/gif/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::DecodeInput<core::Input, picture::DecodeError>(data, size, picture::gif::Decode);
}
