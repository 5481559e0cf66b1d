#pragma once
// Files made to cost their readers the most a file of their size can: the
// largest pictures a GIF or a run-length bitmap can hold, their data all
// of the longest LZW strings or runs, so that a reader that writes every
// pixel takes seconds for a few megabytes. A pick of each must stay within
// the readers' bounds (the benchmarks and test_bombs pick them). The GIF
// regression input fuzz/corpus/gif/regress-longest-strings-65535x64.gif is
// LongestStringsGif(65535, 64): its strings cross 65,535-pixel rows as the
// largest file's do, in 4 KB (a larger one would slow every later input of
// the fuzzer, which mutates inputs up to the largest's length).

#include <algorithm>
#include <cstdint>
#include <string>

namespace fuzz {

namespace costly {

inline void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i) & 0xFF));
}

}  // namespace costly

// LZW codes of a GIF, packed least significant bit first.
class GifCodes {
 public:
  void Put(int code, int width) {
    acc_ |= std::uint64_t(code) << filled_;
    for (filled_ += width; filled_ >= 8; filled_ -= 8, acc_ >>= 8) bytes_.push_back(char(acc_ & 0xFF));
  }
  // The bytes, the last one's spare bits 0.
  std::string Bytes() const { return filled_ ? bytes_ + char(acc_ & 0xFF) : bytes_; }

 private:
  std::string bytes_;
  std::uint64_t acc_ = 0;
  int filled_ = 0;
};

// A GIF file of one width × height picture covering its screen, over the
// global colour table `colours` (red, green, blue bytes; 2 to 256 entries,
// a power of two), with the minimum code size `codeSize` and the packed
// LZW data `codes`, put in sub-blocks of 255 bytes.
inline std::string GifFile(int width, int height, const std::string& colours, int codeSize,
                           const std::string& codes) {
  using costly::Put;
  int bits = 1;
  while ((2 << (bits - 1)) * 3 < int(colours.size())) ++bits;
  std::string file("GIF89a");
  Put(file, std::uint32_t(width), 2);
  Put(file, std::uint32_t(height), 2);
  file.push_back(char(0xF0 | (bits - 1)));
  file.append("\0\0", 2);
  file += colours;
  file.push_back(char(0x2C));
  Put(file, 0, 4);
  Put(file, std::uint32_t(width), 2);
  Put(file, std::uint32_t(height), 2);
  file.push_back('\0');
  file.push_back(char(codeSize));
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
    file.push_back(char(n));
    file.append(codes, at, n);
  }
  file.push_back('\0');
  file.push_back(char(0x3B));
  return file;
}

// A GIF of one width × height picture over four colours, with a minimum
// code size of 2: the codes build the table's strings one pixel longer each
// (each code the string just made), up to the 4,091 pixels of the table's
// last, and then repeat that one to the picture's end, the table kept full.
inline std::string LongestStringsGif(int width, int height) {
  GifCodes codes;
  int codeWidth = 3, next = 6;
  // The width moves as the reader's does: a bit more once the table's next
  // string would not fit.
  auto grown = [&] {
    if (next < 4096) ++next;
    if (next >= 1 << codeWidth && codeWidth < 12) ++codeWidth;
  };
  codes.Put(4, codeWidth);  // clear
  codes.Put(0, codeWidth);
  std::int64_t left = std::int64_t(width) * height - 1;
  for (int length = 2; left > 0 && next < 4096; ++length) {
    codes.Put(next, codeWidth);
    grown();
    left -= length;
  }
  for (; left > 0; left -= 4091) codes.Put(4095, codeWidth);
  codes.Put(5, codeWidth);  // end
  return GifFile(width, height, std::string("\x10\x20\x30\xF0\xE0\xD0\x80\x40\x20\x20\x80\x40", 12), 2,
                 codes.Bytes());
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
