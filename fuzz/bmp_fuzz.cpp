// Feeds arbitrary bytes to the bitmap reader: it must give a picture or
// throw DecodeError; never crash, hang, leak or allocate past the decoding
// limit.

#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "picture/bmp/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::DecodeInput<picture::dib::Input, picture::DecodeError>(data, size, picture::bmp::Decode);
}
