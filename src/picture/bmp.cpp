#include "picture/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "core/le.h"
#include "core/limits.h"

namespace picture::bmp {

using core::Le16;
using core::Le32;

namespace {

const char kHeaderCut[] = "ビットマップのヘッダーが途中で切れています。";
const char kDataCut[] = "ビットマップのデータが途中で切れています。";

// The file, read forward through a buffer of its own. Large reads go
// straight to their destination.
class Input {
 public:
  Input(std::FILE* file, std::int64_t size) : file_(file), size_(size), buffer_(new std::uint8_t[kBuffer]) {
    next_ = end_ = buffer_.get();
  }

  std::int64_t Position() const { return end_position_ - (end_ - next_); }

  // Reads up to n bytes; how many there were before the file ended.
  std::size_t Read(void* to, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(to);
    std::size_t done = std::min(n, std::size_t(end_ - next_));
    std::memcpy(out, next_, done);
    next_ += done;
    if (done == n) return n;
    if (n - done >= kBuffer) {
      const std::size_t got = std::fread(out + done, 1, n - done, file_);
      end_position_ += std::int64_t(got);
      return done + got;
    }
    if (!Fill()) return done;
    const std::size_t more = std::min(n - done, std::size_t(end_ - next_));
    std::memcpy(out + done, next_, more);
    next_ += more;
    return done + more;
  }

  // The next byte, or -1 at the file's end.
  int Byte() {
    if (next_ == end_ && !Fill()) return -1;
    return *next_++;
  }

  void Seek(std::int64_t to) {
    const std::int64_t bufferStart = end_position_ - (end_ - buffer_.get());
    if (to >= bufferStart && to <= end_position_) {
      next_ = buffer_.get() + (to - bufferStart);
      return;
    }
    if (std::fseek(file_, long(to), SEEK_SET) != 0) throw DecodeError(kDataCut);
    end_position_ = to;
    next_ = end_ = buffer_.get();
  }

  std::int64_t Size() const { return size_; }

 private:
  static constexpr std::size_t kBuffer = std::size_t{64} << 10;

  bool Fill() {
    const std::size_t got = std::fread(buffer_.get(), 1, kBuffer, file_);
    end_position_ += std::int64_t(got);
    next_ = buffer_.get();
    end_ = next_ + got;
    return got > 0;
  }

  std::FILE* file_;
  std::int64_t size_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint8_t* next_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::int64_t end_position_ = 0;  // the file position of end_
};

// One channel of a bit-field pixel, scaled exactly to 8 bits: the value
// times 255 over the channel's maximum, rounded.
class Channel {
 public:
  Channel() = default;
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (!mask) return;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    if (max_ < (1u << 16)) {
      table_.resize(std::size_t(max_) + 1);
      for (std::uint32_t v = 0; v <= max_; ++v) table_[v] = Scale(v);
    }
  }
  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask_) >> shift_;
    return table_.empty() ? Scale(v) : table_[v];
  }

 private:
  std::uint8_t Scale(std::uint32_t v) const {
    if (!max_) return 0;
    return std::uint8_t((std::uint64_t(v) * 510 + max_) / (std::uint64_t(max_) * 2));
  }
  std::uint32_t mask_ = 0, max_ = 0;
  int shift_ = 0;
  std::vector<std::uint8_t> table_;
};

struct BitFields {
  Channel red, green, blue, alpha;
  bool hasAlpha = false;
  QRgb operator()(std::uint32_t pixel) const {
    return qRgba(red(pixel), green(pixel), blue(pixel), hasAlpha ? alpha(pixel) : 0xFF);
  }
};

enum class Coding { Plain, Rle8, Rle4, BitFields };

struct Layout {
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  Coding coding = Coding::Plain;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  bool alphaDeclared = false;
};

[[noreturn]] void Refuse(const std::string& cause) { throw DecodeError(cause); }

// Reads the file header and the bitmap header up to the masks that follow
// it; the input is then at the palette's start. Gives the pixel data's
// declared offset in `dataOffset` and the palette's entry size and count.
Layout ReadHeaders(Input& in, std::uint32_t& dataOffset, int& entrySize, std::uint32_t& colours) {
  std::uint8_t file[18];
  if (in.Read(file, sizeof file) != sizeof file) Refuse(kHeaderCut);
  if (file[0] != 'B' || file[1] != 'M') Refuse("Windows ビットマップではありません。");
  dataOffset = Le32(file + 10);
  const std::uint32_t headerSize = Le32(file + 14);
  const bool os2v1 = headerSize == 12;
  const bool windows =
      headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
  const bool os2v2 = !windows && headerSize >= 16 && headerSize <= 64;
  if (!os2v1 && !windows && !os2v2)
    Refuse("ビットマップのヘッダーが壊れています（ヘッダーの大きさ " + std::to_string(headerSize) +
           " バイト）。");
  // The header after its size field; fields an OS/2 2.x header leaves out are 0.
  std::uint8_t h[124] = {};
  if (in.Read(h, headerSize - 4) != headerSize - 4) Refuse(kHeaderCut);

  Layout l;
  std::uint32_t compression = 0;
  colours = 0;
  entrySize = os2v1 ? 3 : 4;
  if (os2v1) {
    l.width = Le16(h);
    l.height = Le16(h + 2);
    l.bits = Le16(h + 6);
  } else {
    l.width = std::int32_t(Le32(h));
    l.height = std::int32_t(Le32(h + 4));
    l.bits = Le16(h + 10);
    compression = Le32(h + 12);
    colours = Le32(h + 28);
  }
  if (l.height < 0) {
    l.topDown = true;
    l.height = -l.height;
  }

  // Compression 3 and 4 mean bit fields and JPEG in Windows headers, Huffman
  // 1D and RLE24 in OS/2 2.x ones; a 40-byte header can be either.
  bool alphaFields = false;
  switch (compression) {
    case 0:
      l.coding = Coding::Plain;
      break;
    case 1:
      l.coding = Coding::Rle8;
      break;
    case 2:
      l.coding = Coding::Rle4;
      break;
    case 3:
      if (os2v2 || l.bits == 1) Refuse("ハフマン 1D 圧縮のビットマップは読めません。");
      l.coding = Coding::BitFields;
      break;
    case 4:
      if (os2v2 || l.bits == 24) Refuse("RLE24 圧縮のビットマップは読めません。");
      Refuse("JPEG を収めたビットマップは読めません。");
    case 5:
      Refuse("PNG を収めたビットマップは読めません。");
    case 6:
      l.coding = Coding::BitFields;
      alphaFields = true;
      break;
    default:
      Refuse("ビットマップの圧縮方式（" + std::to_string(compression) + "）には対応していません。");
  }
  const int b = l.bits;
  if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
    Refuse("ビットマップの色の深さ（" + std::to_string(b) + " ビット）には対応していません。");
  if ((l.coding == Coding::Rle8 && b != 8) || (l.coding == Coding::Rle4 && b != 4) ||
      (l.coding == Coding::BitFields && b != 16 && b != 32))
    Refuse("ビットマップの圧縮方式と色の深さ（" + std::to_string(b) + " ビット）が合いません。");
  if (l.width <= 0 || l.height <= 0) Refuse("ビットマップの大きさが 0 です。");
  if (!core::FitsDecodeLimit(l.width, l.height)) Refuse(TooLarge(l.width, l.height));

  if (l.coding == Coding::BitFields) {
    if (windows && headerSize >= 52) {
      for (std::size_t i = 0; i < 3; ++i) l.masks[i] = Le32(h + 36 + 4 * i);
      if (headerSize >= 56) l.masks[3] = Le32(h + 48);
      l.alphaDeclared = headerSize >= 56 || alphaFields;
    } else {
      std::uint8_t m[16];
      const std::size_t n = alphaFields ? 16 : 12;
      if (in.Read(m, n) != n) Refuse(kHeaderCut);
      for (std::size_t i = 0; i < n / 4; ++i) l.masks[i] = Le32(m + 4 * i);
      l.alphaDeclared = alphaFields;
    }
    if (!l.masks[0] && !l.masks[1] && !l.masks[2]) l.coding = Coding::Plain;
  }
  if (b == 16 && l.coding == Coding::Plain) l.masks = {0x7C00, 0x03E0, 0x001F, 0};
  if (b == 32 && l.coding == Coding::Plain) l.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  if (!l.masks[3]) l.alphaDeclared = false;
  return l;
}

// Every pixel of an uncompressed bitmap, row by row.
QImage ReadRows(Input& in, const Layout& l, const std::array<QRgb, 256>& palette) {
  const int width = int(l.width), height = int(l.height), bits = l.bits;
  const std::int64_t rowBytes = (l.width * bits + 31) / 32 * 4;
  if (in.Position() + rowBytes * l.height > in.Size()) Refuse(kDataCut);

  BitFields fields;
  std::vector<QRgb> table16;
  const bool wide = bits == 16 || bits == 32;
  bool plain32 = false;
  if (wide) {
    fields.red = Channel(l.masks[0]);
    fields.green = Channel(l.masks[1]);
    fields.blue = Channel(l.masks[2]);
    fields.alpha = Channel(l.masks[3]);
    fields.hasAlpha = l.alphaDeclared;
    if (bits == 16) {
      table16.resize(1 << 16);
      for (std::uint32_t v = 0; v < (1u << 16); ++v) table16[v] = fields(v);
    }
    plain32 = bits == 32 && l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 && l.masks[2] == 0xFF &&
              (!l.alphaDeclared || l.masks[3] == 0xFF000000u);
  }

  QImage image = NewImage(width, height, l.alphaDeclared ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int rowsPerBlock = int(std::clamp<std::int64_t>((std::int64_t{256} << 10) / rowBytes, 1, height));
  std::vector<std::uint8_t> block(std::size_t(rowBytes) * std::size_t(rowsPerBlock));
  QRgb alphaSeen = 0xFF000000u;
  for (int y0 = 0; y0 < height; y0 += rowsPerBlock) {
    const int rows = std::min(rowsPerBlock, height - y0);
    const std::size_t want = std::size_t(rowBytes) * std::size_t(rows);
    if (in.Read(block.data(), want) != want) Refuse(kDataCut);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* s = block.data() + std::size_t(rowBytes) * std::size_t(r);
      const int y = y0 + r;
      auto* d = reinterpret_cast<QRgb*>(image.scanLine(l.topDown ? y : height - 1 - y));
      switch (bits) {
        case 1:
        case 2:
        case 4: {
          const int perByte = 8 / bits, mask = (1 << bits) - 1;
          for (int x = 0; x < width; ++x)
            d[x] = palette[(s[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask];
          break;
        }
        case 8:
          for (int x = 0; x < width; ++x) d[x] = palette[s[x]];
          break;
        case 24:
          for (int x = 0; x < width; ++x, s += 3)
            d[x] = 0xFF000000u | QRgb(s[2]) << 16 | QRgb(s[1]) << 8 | s[0];
          break;
        case 16:
          for (int x = 0; x < width; ++x, s += 2) d[x] = table16[Le16(s)];
          break;
        default:
          if (plain32) {
            const QRgb opaque = l.alphaDeclared ? 0 : 0xFF000000u;
            for (int x = 0; x < width; ++x, s += 4) d[x] = Le32(s) | opaque;
          } else {
            for (int x = 0; x < width; ++x, s += 4) d[x] = fields(Le32(s));
          }
      }
      if (l.alphaDeclared)
        for (int x = 0; x < width; ++x) alphaSeen &= d[x];
    }
  }
  if (l.alphaDeclared && (alphaSeen >> 24) == 0xFF) image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

// A run-length bitmap. The position only ever moves forward (runs, deltas
// and ends of line never go back), so no pixel is written twice and the
// picture is opaque exactly when every pixel was written once. Runs past the
// row's end are cut at it; the file ending early ends the picture.
QImage ReadRuns(Input& in, const Layout& l, const std::array<QRgb, 256>& palette) {
  const int width = int(l.width), height = int(l.height);
  const bool four = l.coding == Coding::Rle4;
  QImage image = NewImage(width, height, QImage::Format_ARGB32);
  std::int64_t x = 0, y = 0, written = 0;
  QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(l.topDown ? 0 : height - 1));
  auto nextRow = [&](std::int64_t rows) {
    y += rows;
    if (y < height) row = reinterpret_cast<QRgb*>(image.scanLine(int(l.topDown ? y : height - 1 - y)));
  };
  // Puts pixels [x, x + n), index i of them given by `at`, where they fall inside the row.
  auto put = [&](std::int64_t n, auto at) {
    const std::int64_t end = std::min<std::int64_t>(x + n, width);
    for (std::int64_t i = 0; x + i < end; ++i) row[x + i] = palette[at(i)];
    written += std::max<std::int64_t>(end - x, 0);
    x += n;
  };
  std::uint8_t absolute[256];
  while (y < height) {
    const int count = in.Byte();
    const int value = in.Byte();
    if (value < 0) break;
    if (count > 0) {
      put(count, [&](std::int64_t i) { return four ? (i & 1 ? value & 15 : value >> 4) : value; });
    } else if (value == 0) {
      x = 0;
      nextRow(1);
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      const int dx = in.Byte(), dy = in.Byte();
      if (dy < 0) break;
      x += dx;
      nextRow(dy);
    } else {
      const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : std::size_t(value);
      const std::size_t got = in.Read(absolute, (bytes + 1) & ~std::size_t{1});
      const std::int64_t n = four ? std::min<std::int64_t>(value, std::int64_t(got) * 2)
                                  : std::min<std::int64_t>(value, std::int64_t(got));
      put(n, [&](std::int64_t i) {
        return four ? (i & 1 ? absolute[i / 2] & 15 : absolute[i / 2] >> 4) : absolute[i];
      });
      if (got < bytes) break;
    }
  }
  if (written == l.width * l.height) image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

}  // namespace

QImage Decode(std::FILE* file, std::int64_t size) {
  Input in(file, size);
  std::uint32_t dataOffset = 0, colours = 0;
  int entrySize = 4;
  const Layout l = ReadHeaders(in, dataOffset, entrySize, colours);

  // The palette: as many entries as the header says, or the depth allows,
  // and no more than fit before the pixel data; the rest are black.
  std::array<QRgb, 256> palette;
  palette.fill(0xFF000000u);
  const std::int64_t paletteStart = in.Position();
  std::int64_t entries = 0;
  if (l.bits <= 8) {
    const std::int64_t most = std::int64_t{1} << l.bits;
    entries = entrySize == 3 || colours == 0 || colours > most ? most : colours;
    if (dataOffset > paletteStart)
      entries = std::min<std::int64_t>(entries, (dataOffset - paletteStart) / entrySize);
    std::uint8_t bytes[256 * 4];
    const std::size_t want = std::size_t(entries * entrySize);
    if (in.Read(bytes, want) != want) Refuse(kHeaderCut);
    for (std::int64_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = bytes + i * entrySize;
      palette[std::size_t(i)] = qRgb(e[2], e[1], e[0]);
    }
  }
  // A data offset inside the headers or the palette is taken to mean the
  // data that follows them.
  const std::int64_t dataStart = std::max<std::int64_t>(dataOffset, paletteStart + entries * entrySize);
  if (dataStart >= size) Refuse(kDataCut);
  in.Seek(dataStart);
  return l.coding == Coding::Rle8 || l.coding == Coding::Rle4 ? ReadRuns(in, l, palette)
                                                              : ReadRows(in, l, palette);
}

}  // namespace picture::bmp
