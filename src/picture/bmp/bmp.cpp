#include "picture/bmp/bmp.h"

#include <algorithm>

#include "core/le.h"
#include "core/limits.h"
#include "picture/bmp/dib.h"

namespace picture::bmp {

namespace {

constexpr std::size_t kFileHeader = 14;

}  // namespace

namespace {

// What the headers and the palette say, and where the pixel bits start.
struct Layout {
  dib::Info info;
  std::array<QRgb, 256> palette;
  std::int64_t dataStart;
};

Layout ReadLayout(dib::Input& in, std::int64_t size) {
  std::uint8_t head[kFileHeader + dib::kMaxHeaderBytes];
  const std::size_t got = in.Read(head, sizeof head);
  if (got < kFileHeader + 4) throw DecodeError(dib::kHeaderCut);
  if (head[0] != 'B' || head[1] != 'M') throw DecodeError("Windows ビットマップではありません。");
  const std::uint32_t dataOffset = core::Le32(head + 10);
  const dib::Info l = dib::ReadInfo(head + kFileHeader, got - kFileHeader);
  if (!core::FitsPickLimit(l.width, l.height)) throw DecodeError(TooLarge(l.width, l.height));

  // The palette: as many entries as the header says, or the depth allows,
  // and no more than fit before the pixel data; the rest are black.
  const std::int64_t paletteStart = std::int64_t(kFileHeader + l.headerBytes);
  std::int64_t entries = l.UsableEntries();
  if (dataOffset > paletteStart)
    entries = std::min<std::int64_t>(entries, (dataOffset - paletteStart) / l.entrySize);
  in.Seek(paletteStart);
  std::uint8_t bytes[256 * 4];
  const std::size_t want = std::size_t(entries * l.entrySize);
  if (in.Read(bytes, want) != want) throw DecodeError(dib::kHeaderCut);

  // A data offset inside the headers or the palette is taken to mean the
  // data that follows them.
  const std::int64_t dataStart = std::max<std::int64_t>(dataOffset, paletteStart + entries * l.entrySize);
  if (dataStart >= size) throw DecodeError(dib::kDataCut);
  return {l, dib::Palette(bytes, entries, l.entrySize), dataStart};
}

}  // namespace

QImage Decode(dib::Input& in) {
  const Layout layout = ReadLayout(in, in.Size());
  if (!core::FitsDecodeLimit(layout.info.width, layout.info.height))
    throw DecodeError(TooLarge(layout.info.width, layout.info.height));
  in.Seek(layout.dataStart);
  return dib::DecodeBits(in, layout.info, layout.palette, dib::CutRows::Refuse);
}

QSize Size(dib::Input& in) {
  const Layout layout = ReadLayout(in, in.Size());
  return QSize(int(layout.info.width), int(layout.info.height));
}

Source::Pick DecodePick(dib::Input& in, const std::vector<int>& rows, const std::vector<int>& previewRows,
                        const std::vector<int>& previewColumns) {
  const Layout layout = ReadLayout(in, in.Size());
  in.Seek(layout.dataStart);
  return dib::DecodePick(in, layout.info, layout.palette, rows, previewRows, previewColumns);
}

}  // namespace picture::bmp
