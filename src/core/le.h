#pragma once
// Little-endian numbers in file formats that Windows wrote.

#include <cstddef>
#include <cstdint>

namespace core {

// The 16- or 32-bit little-endian number at `at` in `bytes`. The caller
// makes sure that the bytes are there.
inline std::uint16_t Le16(const void* bytes, std::size_t at) {
  const auto* b = static_cast<const unsigned char*>(bytes) + at;
  return std::uint16_t(b[0] | b[1] << 8);
}
inline std::uint32_t Le32(const void* bytes, std::size_t at) {
  const auto* b = static_cast<const unsigned char*>(bytes) + at;
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

// The same at `bytes` itself.
inline std::uint16_t Le16(const void* bytes) { return Le16(bytes, 0); }
inline std::uint32_t Le32(const void* bytes) { return Le32(bytes, 0); }

}  // namespace core
