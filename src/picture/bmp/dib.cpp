#include "picture/bmp/dib.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "core/le.h"
#include "picture/pick.h"

namespace picture::dib {

using core::Le16;
using core::Le32;

namespace {

[[noreturn]] void Refuse(const std::string& cause) { throw DecodeError(cause); }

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

// Turns the stored rows of an uncompressed bitmap into pixels.
class RowDecoder {
 public:
  // For `pixels` pixels of `l` in all, with `palette` for colour indices.
  RowDecoder(const Info& l, const std::array<QRgb, 256>& palette, std::int64_t pixels)
      : palette_(palette), width_(int(l.width)), bits_(l.bits), alphaDeclared_(l.alphaDeclared) {
    if (bits_ != 16 && bits_ != 32) return;
    fields_.red = Channel(l.masks[0]);
    fields_.green = Channel(l.masks[1]);
    fields_.blue = Channel(l.masks[2]);
    fields_.alpha = Channel(l.masks[3]);
    fields_.hasAlpha = l.alphaDeclared;
    // A table of every 16-bit pixel pays only for a bitmap larger than it.
    if (bits_ == 16 && pixels >= (1 << 16)) {
      table16_.resize(1 << 16);
      for (std::uint32_t v = 0; v < (1u << 16); ++v) table16_[v] = fields_(v);
    }
    plain32_ = bits_ == 32 && l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 && l.masks[2] == 0xFF &&
               (!l.alphaDeclared || l.masks[3] == 0xFF000000u);
  }

  // Decodes the stored row `s` into the pixels `d`.
  void operator()(const std::uint8_t* s, QRgb* d) const {
    // Copied, since the stores through `d` could otherwise change them.
    const int width = width_, bits = bits_;
    switch (bits) {
      case 1:
      case 2:
      case 4: {
        const int perByte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x)
          d[x] = palette_[(s[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask];
        break;
      }
      case 8:
        for (int x = 0; x < width; ++x) d[x] = palette_[s[x]];
        break;
      case 24:
        for (int x = 0; x < width; ++x, s += 3)
          d[x] = 0xFF000000u | QRgb(s[2]) << 16 | QRgb(s[1]) << 8 | s[0];
        break;
      case 16:
        if (table16_.empty()) {
          for (int x = 0; x < width; ++x, s += 2) d[x] = fields_(Le16(s));
        } else {
          const QRgb* table = table16_.data();
          for (int x = 0; x < width; ++x, s += 2) d[x] = table[Le16(s)];
        }
        break;
      default:
        if (plain32_) {
          const QRgb opaque = alphaDeclared_ ? 0 : 0xFF000000u;
          for (int x = 0; x < width; ++x, s += 4) d[x] = Le32(s) | opaque;
        } else {
          for (int x = 0; x < width; ++x, s += 4) d[x] = fields_(Le32(s));
        }
    }
  }

 private:
  const std::array<QRgb, 256>& palette_;
  int width_, bits_;
  bool alphaDeclared_;
  BitFields fields_;
  std::vector<QRgb> table16_;
  bool plain32_ = false;
};

// Every pixel of an uncompressed bitmap, row by row.
QImage ReadRows(Input& in, const Info& l, const std::array<QRgb, 256>& palette, CutRows cut) {
  const int width = int(l.width), height = int(l.height);
  const std::int64_t rowBytes = (l.width * l.bits + 31) / 32 * 4;
  const std::int64_t fit = (in.Size() - in.Position()) / rowBytes;
  if (fit < l.height && cut == CutRows::Refuse) Refuse(kDataCut);
  const int present = int(std::clamp<std::int64_t>(fit, 0, height));
  const bool partial = present < height;
  const RowDecoder decodeRow(l, palette, std::int64_t(width) * present);

  QImage image =
      NewImage(width, height, l.alphaDeclared || partial ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (present == 0) return image;
  const int rowsPerBlock = int(std::clamp<std::int64_t>((std::int64_t{256} << 10) / rowBytes, 1, present));
  std::vector<std::uint8_t> block(std::size_t(rowBytes) * std::size_t(rowsPerBlock));
  QRgb alphaSeen = 0xFF000000u;
  for (int y0 = 0; y0 < present; y0 += rowsPerBlock) {
    const int rows = std::min(rowsPerBlock, present - y0);
    const std::size_t want = std::size_t(rowBytes) * std::size_t(rows);
    if (in.Read(block.data(), want) != want) Refuse(kDataCut);
    for (int r = 0; r < rows; ++r) {
      const int y = y0 + r;
      auto* d = reinterpret_cast<QRgb*>(image.scanLine(l.topDown ? y : height - 1 - y));
      decodeRow(block.data() + std::size_t(rowBytes) * std::size_t(r), d);
      if (l.alphaDeclared)
        for (int x = 0; x < width; ++x) alphaSeen &= d[x];
    }
  }
  if (l.alphaDeclared && !partial && (alphaSeen >> 24) == 0xFF)
    image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

// A run-length bitmap. The position only ever moves forward (runs, deltas
// and ends of line never go back), so no pixel is written twice and the
// picture is opaque exactly when every pixel was written once. Runs past the
// row's end are cut at it; the input ending early ends the picture.
// `line(y)` gives the place of the upright row y, or nullptr for a row that
// is not kept, whose runs then only move the position on; `done(y)` is told
// of each kept row once the position has left it (or the picture ended in
// it). Returns whether every pixel was written.
template <class Line, class Done>
bool ReadRuns(Input& in, const Info& l, const std::array<QRgb, 256>& palette, Line line, Done done) {
  const int width = int(l.width), height = int(l.height);
  const bool four = l.coding == Coding::Rle4;
  auto upright = [&](std::int64_t stored) { return int(l.topDown ? stored : height - 1 - stored); };
  std::int64_t x = 0, y = 0, written = 0;
  QRgb* row = line(upright(0));
  auto nextRow = [&](std::int64_t rows) {
    if (row) done(upright(y));
    y += rows;
    row = y < height ? line(upright(y)) : nullptr;
  };
  // Puts pixels [x, x + n), index i of them given by `at`, where they fall inside the row.
  auto put = [&](std::int64_t n, auto at) {
    const std::int64_t end = std::min<std::int64_t>(x + n, width);
    if (row)
      for (std::int64_t i = 0; x + i < end; ++i) row[x + i] = palette[at(i)];
    written += std::max<std::int64_t>(end - x, 0);
    x += n;
  };
  std::uint8_t absolute[256];
  // nextRow moves y on.
  while (y < height) {  // NOLINT(bugprone-infinite-loop)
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
  if (row) done(upright(y));
  return written == l.width * l.height;
}

// Every pixel of a run-length bitmap.
QImage ReadAllRuns(Input& in, const Info& l, const std::array<QRgb, 256>& palette) {
  QImage image = NewImage(int(l.width), int(l.height), QImage::Format_ARGB32);
  const bool whole = ReadRuns(
      in, l, palette, [&](int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }, [](int) {});
  if (whole) image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

// The rows `pick` keeps of an uncompressed bitmap, each read at its place,
// in the order they are stored.
void ReadSomeRows(Input& in, const Info& l, const std::array<QRgb, 256>& palette, PickRows& pick) {
  const int width = int(l.width), height = int(l.height);
  const std::int64_t rowBytes = (l.width * l.bits + 31) / 32 * 4;
  const std::int64_t start = in.Position();
  if ((in.Size() - start) / rowBytes < l.height) Refuse(kDataCut);
  std::vector<int> rows = pick.Wanted();
  if (!l.topDown) std::reverse(rows.begin(), rows.end());
  const RowDecoder decodeRow(l, palette, std::int64_t(width) * std::int64_t(rows.size()));
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(rowBytes));
  for (const int y : rows) {
    in.Seek(start + rowBytes * (l.topDown ? y : height - 1 - y));
    if (in.Read(stored.data(), stored.size()) != stored.size()) Refuse(kDataCut);
    decodeRow(stored.data(), pick.Line(y));
    pick.Done(y);
  }
}

enum class HeaderKind { Os2v1, Windows, Os2v2 };

HeaderKind KindOf(std::uint32_t headerSize) {
  if (headerSize == 12) return HeaderKind::Os2v1;
  if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124)
    return HeaderKind::Windows;
  if (headerSize >= 16 && headerSize <= 64) return HeaderKind::Os2v2;
  Refuse("ビットマップのヘッダーが壊れています（ヘッダーの大きさ " + std::to_string(headerSize) +
         " バイト）。");
}

// The coding a compression field names. Compression 3 and 4 mean bit fields
// and JPEG in Windows headers, Huffman 1D and RLE24 in OS/2 2.x ones; a
// 40-byte header can be either. `alphaFields` tells whether the bit fields
// include one for alpha.
Coding CodingOf(std::uint32_t compression, bool os2v2, int bits, bool& alphaFields) {
  alphaFields = false;
  switch (compression) {
    case 0:
      return Coding::Plain;
    case 1:
      return Coding::Rle8;
    case 2:
      return Coding::Rle4;
    case 3:
      if (os2v2 || bits == 1) Refuse("ハフマン 1D 圧縮のビットマップは読めません。");
      return Coding::BitFields;
    case 4:
      if (os2v2 || bits == 24) Refuse("RLE24 圧縮のビットマップは読めません。");
      Refuse("JPEG を収めたビットマップは読めません。");
    case 5:
      Refuse("PNG を収めたビットマップは読めません。");
    case 6:
      alphaFields = true;
      return Coding::BitFields;
    default:
      Refuse("ビットマップの圧縮方式（" + std::to_string(compression) + "）には対応していません。");
  }
}

// Refuses a depth not read, one that does not go with the coding, and an
// empty bitmap.
void CheckDepthAndSize(const Info& l) {
  const int b = l.bits;
  if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
    Refuse("ビットマップの色の深さ（" + std::to_string(b) + " ビット）には対応していません。");
  if ((l.coding == Coding::Rle8 && b != 8) || (l.coding == Coding::Rle4 && b != 4) ||
      (l.coding == Coding::BitFields && b != 16 && b != 32))
    Refuse("ビットマップの圧縮方式と色の深さ（" + std::to_string(b) + " ビット）が合いません。");
  if (l.width <= 0 || l.height <= 0) Refuse("ビットマップの大きさが 0 です。");
}

// The bit fields: inside a Windows header of 52 bytes or more (`fields`, the
// header after its size field), else in the 12 or 16 bytes after the header.
// Fields that are all empty mean the depth's usual ones.
void ReadMasks(Info& l, const std::uint8_t* fields, const std::uint8_t* header, std::size_t available,
               bool windows, bool alphaFields) {
  const std::size_t headerSize = l.headerBytes;
  if (l.coding == Coding::BitFields) {
    if (windows && headerSize >= 52) {
      for (std::size_t i = 0; i < 3; ++i) l.masks[i] = Le32(fields + 36 + 4 * i);
      if (headerSize >= 56) l.masks[3] = Le32(fields + 48);
      l.alphaDeclared = headerSize >= 56 || alphaFields;
    } else {
      const std::size_t n = alphaFields ? 16 : 12;
      if (available < headerSize + n) Refuse(kHeaderCut);
      for (std::size_t i = 0; i < n / 4; ++i) l.masks[i] = Le32(header + headerSize + 4 * i);
      l.headerBytes += n;
      l.alphaDeclared = alphaFields;
    }
    if (!l.masks[0] && !l.masks[1] && !l.masks[2]) l.coding = Coding::Plain;
  }
  if (l.bits == 16 && l.coding == Coding::Plain) l.masks = {0x7C00, 0x03E0, 0x001F, 0};
  if (l.bits == 32 && l.coding == Coding::Plain) l.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  if (!l.masks[3]) l.alphaDeclared = false;
}

}  // namespace

std::int64_t Info::UsableEntries() const {
  return bits <= 8 ? std::min(tableEntries, std::int64_t{1} << bits) : 0;
}

Info ReadInfo(const std::uint8_t* header, std::size_t available) {
  if (available < 4) Refuse(kHeaderCut);
  const std::uint32_t headerSize = Le32(header);
  const HeaderKind kind = KindOf(headerSize);
  const bool os2v1 = kind == HeaderKind::Os2v1;
  if (available < headerSize) Refuse(kHeaderCut);
  // The header after its size field; fields an OS/2 2.x header leaves out are 0.
  std::uint8_t h[124] = {};
  std::memcpy(h, header + 4, headerSize - 4);

  Info l;
  l.headerBytes = headerSize;
  std::uint32_t compression = 0, colours = 0;
  l.entrySize = os2v1 ? 3 : 4;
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
  bool alphaFields = false;
  l.coding = CodingOf(compression, kind == HeaderKind::Os2v2, l.bits, alphaFields);
  CheckDepthAndSize(l);
  ReadMasks(l, h, header, available, kind == HeaderKind::Windows, alphaFields);

  // An OS/2 1.x table and a count of 0 hold as many entries as the depth allows.
  const std::int64_t most = l.bits <= 8 ? std::int64_t{1} << l.bits : 0;
  l.tableEntries = os2v1 || colours == 0 ? most : std::int64_t(colours);
  return l;
}

std::array<QRgb, 256> Palette(const std::uint8_t* entries, std::int64_t count, int entrySize) {
  std::array<QRgb, 256> palette;
  palette.fill(0xFF000000u);
  for (std::int64_t i = 0; i < std::min<std::int64_t>(count, 256); ++i) {
    const std::uint8_t* e = entries + i * entrySize;
    palette[std::size_t(i)] = qRgb(e[2], e[1], e[0]);
  }
  return palette;
}

QImage DecodeBits(Input& in, const Info& info, const std::array<QRgb, 256>& palette, CutRows cut) {
  return info.Runs() ? ReadAllRuns(in, info, palette) : ReadRows(in, info, palette, cut);
}

Source::Pick DecodePick(Input& in, const Info& info, const std::array<QRgb, 256>& palette,
                        const std::vector<int>& rows, const std::vector<int>& previewRows,
                        const std::vector<int>& previewColumns) {
  const bool opaque = !info.Runs() && !info.alphaDeclared;
  PickRows pick(int(info.width), rows, previewRows, previewColumns,
                opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  if (info.Runs())
    ReadRuns(
        in, info, palette, [&](int y) { return pick.Line(y); }, [&](int y) { pick.Done(y); });
  else
    ReadSomeRows(in, info, palette, pick);
  return pick.Take();
}

}  // namespace picture::dib
