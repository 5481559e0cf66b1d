// Feeds arbitrary bytes to the JPEG reader: it must give a picture or throw
// DecodeError; never crash, hang, leak or allocate past the decoding limit.

#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "picture/jpeg/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::MemoryFile input(data, size);
  if (!input.file()) return 0;
  try {
    const QImage image = picture::jpeg::Decode(input.file());
    (void)image;
  } catch (const picture::jpeg::DecodeError&) {
  }
  return 0;
}
