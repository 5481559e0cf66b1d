// Feeds arbitrary bytes to the JPEG reader as a picked file, asking what a
// pick asks (the whole picture when it is small, else some rows and the
// preview, from two decoders or one): it must give them or throw
// DecodeError; never crash, hang, leak, or pass the time and memory a pick
// may take.

#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "picture/jpeg/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::PickInput(picture::jpeg::kFormat, data, size);
}
