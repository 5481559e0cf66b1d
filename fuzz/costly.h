#pragma once
// Files made to cost their readers the most a file of their size can: the
// largest pictures a GIF or a run-length bitmap can hold, their data all
// of the longest LZW strings or runs, so that a reader that writes every
// pixel takes seconds for a few megabytes. A pick of each must stay within
// the readers' bounds (the benchmarks and test_bombs pick them). The GIF
// regression input fuzz/corpus/gif/regress-longest-strings-65535x8192.gif
// is LongestStringsGif(65535, 8192).

#include <algorithm>
#include <cstdint>
#include <string>

namespace fuzz {

namespace costly {

inline void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i) & 0xFF));
}

}  // namespace costly

// A GIF of one width × height picture over four colours, with a minimum
// code size of 2: the codes build the table's strings one pixel longer each
// (each code the string just made), up to the 4,091 pixels of the table's
// last, and then repeat that one to the picture's end, the table kept full.
inline std::string LongestStringsGif(int width, int height) {
  using costly::Put;
  std::string file("GIF89a");
  Put(file, std::uint32_t(width), 2);
  Put(file, std::uint32_t(height), 2);
  file.append("\x81\x00\x00", 3);
  file.append("\x10\x20\x30\xF0\xE0\xD0\x80\x40\x20\x20\x80\x40", 12);
  file.push_back(char(0x2C));
  Put(file, 0, 4);
  Put(file, std::uint32_t(width), 2);
  Put(file, std::uint32_t(height), 2);
  file.push_back('\0');
  file.push_back(char(2));
  std::string bytes;
  std::uint64_t acc = 0;
  int filled = 0, codeWidth = 3, next = 6;
  auto put = [&](int code) {
    acc |= std::uint64_t(code) << filled;
    for (filled += codeWidth; filled >= 8; filled -= 8, acc >>= 8) bytes.push_back(char(acc & 0xFF));
  };
  // The width moves as the reader's does: a bit more once the table's next
  // string would not fit.
  auto grown = [&] {
    if (next < 4096) ++next;
    if (next >= 1 << codeWidth && codeWidth < 12) ++codeWidth;
  };
  put(4);  // clear
  put(0);
  std::int64_t left = std::int64_t(width) * height - 1;
  for (int length = 2; left > 0 && next < 4096; ++length) {
    put(next);
    grown();
    left -= length;
  }
  for (; left > 0; left -= 4091) put(4095);
  put(5);  // end
  if (filled) bytes.push_back(char(acc & 0xFF));
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
    file.push_back(char(n));
    file.append(bytes, at, n);
  }
  file.push_back('\0');
  file.push_back(char(0x3B));
  return file;
}

// A bottom-up run-length bitmap (`bits` 8 for RLE8, 4 for RLE4) of width ×
// height, every row in runs of 255 pixels (the longest a run can be), each
// ended by its end of line, and the bitmap by its end.
inline std::string LongestRunsBitmap(int bits, int width, int height) {
  using costly::Put;
  const int entries = 1 << bits;
  std::string data;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 255) {
      data.push_back(char(std::min(255, width - x)));
      data.push_back(char((x / 255 + y) * 0x35 % entries * (bits == 4 ? 0x11 : 1)));
    }
    data.append("\0\0", 2);
  }
  data.append("\0\1", 2);
  std::string file("BM");
  const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(entries);
  Put(file, offset + std::uint32_t(data.size()), 4);
  Put(file, 0, 4);
  Put(file, offset, 4);
  for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) Put(file, v, 4);
  Put(file, 1, 2);
  Put(file, std::uint32_t(bits), 2);
  for (std::uint32_t v : {bits == 8 ? 1u : 2u, std::uint32_t(data.size()), 2835u, 2835u, 0u, 0u})
    Put(file, v, 4);
  for (int i = 0; i < entries; ++i) Put(file, std::uint32_t(i * 0x0F1D2B) & 0xFFFFFF, 4);
  return file + data;
}

}  // namespace fuzz
