#pragma once
// The device-independent bitmap: an info header, a colour table and the pixel
// bits, as a bitmap file holds them after its file header and as metafile
// records carry them. The one decoder of them both.

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "core/input.h"
#include "picture/decode.h"
#include "picture/source.h"

namespace picture::dib {

enum class Coding { Plain, Rle8, Rle4, BitFields };

// What an info header says about its bitmap.
struct Info {
  std::int64_t width = 0, height = 0;  // both > 0
  bool topDown = false;
  int bits = 0;
  Coding coding = Coding::Plain;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha for 16 and 32 bits
  bool alphaDeclared = false;            // the alpha mask is meant as alpha
  int entrySize = 4;                     // bytes of one colour-table entry
  std::int64_t tableEntries = 0;         // the entries the colour table holds
  std::size_t headerBytes = 0;           // the info header and the bit fields after it

  bool Runs() const { return coding == Coding::Rle8 || coding == Coding::Rle4; }
  std::int64_t Pixels() const { return width * height; }
  // The colour-table entries a pixel can name: no more than the depth allows.
  std::int64_t UsableEntries() const;
};

// The longest info header with its bit fields.
inline constexpr std::size_t kMaxHeaderBytes = 124;

// The causes for a header or data that end early.
inline constexpr char kHeaderCut[] = "ビットマップのヘッダーが途中で切れています。";
inline constexpr char kDataCut[] = "ビットマップのデータが途中で切れています。";

// Parses the info header at `header`, of which `available` bytes are at hand:
// OS/2 1.x and 2.x headers and Windows headers of 40, 52, 56, 108 and 124
// bytes; 1, 2, 4, 8, 16, 24 and 32 bits per pixel; RLE4, RLE8 and bit fields.
// Bit fields that are all empty mean the depth's usual ones; an alpha mask
// counts only where the header declares one. The size is not checked against
// any limit: that is the caller's. Throws DecodeError for a header that is cut,
// damaged or of a kind not read.
Info ReadInfo(const std::uint8_t* header, std::size_t available);

// The colour table of `count` entries of `entrySize` bytes (blue, green, red)
// at `entries`, as opaque pixels; the entries past it are opaque black.
std::array<QRgb, 256> Palette(const std::uint8_t* entries, std::int64_t count, int entrySize);

// The bytes of a bitmap: the shared input, whose jumps past its end (where
// it cannot follow them) are a cut bitmap.
class Input : public core::Input {
 public:
  using core::Input::Input;

  // Moves to byte `to`. Throws DecodeError (kDataCut) where it cannot.
  void Seek(std::int64_t to) {
    if (!core::Input::Seek(to)) throw DecodeError(kDataCut);
  }
};

// What becomes of an uncompressed bitmap whose rows do not all fit in the input.
enum class CutRows {
  Refuse,  // throw DecodeError (kDataCut)
  Keep,    // decode the whole rows there are; the rest stay transparent
};

// Decodes the pixel bits, which start at the input's position, with `palette`
// for the colour indices. The result is Format_RGB32 when every pixel is
// opaque, Format_ARGB32 (straight alpha) otherwise. Every pixel is defined:
// pixels a run-length bitmap leaves unset (by deltas, early ends of lines or of
// the bitmap, or input that ends early) are transparent, and a palette index
// past the palette's end is opaque black. The caller has checked the size
// against its limit. Throws DecodeError.
QImage DecodeBits(Input& in, const Info& info, const std::array<QRgb, 256>& palette, CutRows cut);

// What a pick keeps of what DecodeBits gives with CutRows::Refuse, pixel
// for pixel, in one pass: the rows `rows` whole, and the preview of the rows
// `previewRows` at the columns `previewColumns` (see PickRows; upright row
// numbers). An uncompressed bitmap's rows are read at their places, in the
// order they are stored, nothing else; a run-length one is read through
// once, its runs only moving the position on over the rows neither keeps, so
// the time follows the file's bytes.
Source::Pick DecodePick(Input& in, const Info& info, const std::array<QRgb, 256>& palette,
                        const std::vector<int>& rows, const std::vector<int>& previewRows,
                        const std::vector<int>& previewColumns);

}  // namespace picture::dib
