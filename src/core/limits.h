#pragma once

#include <cstdint>

namespace core {

// The largest decoded picture we accept, in bytes of 32-bit pixels. A photo
// of 100 megapixels needs 400 MiB, so 1 GiB leaves room and still refuses a
// header that claims an absurd size before anything is allocated.
inline constexpr std::int64_t kMaxDecodedBytes = std::int64_t{1} << 30;

// The largest picture file we read. A 100-megapixel bitmap at 24 bits per
// pixel is about 300 MB.
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

// True when a picture of width × height 32-bit pixels is within the limit.
constexpr bool FitsDecodeLimit(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= (std::int64_t{1} << 20) && height <= (std::int64_t{1} << 20) &&
         width * height * 4 <= kMaxDecodedBytes;
}

}  // namespace core
