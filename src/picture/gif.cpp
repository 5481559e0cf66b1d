#include "picture/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "core/limits.h"

namespace picture::gif {

namespace {

const char kBroken[] = "GIF のデータが壊れています。";
const char kCut[] = "GIF のデータが途中で切れています。";

int ReadFile(GifFileType* gif, GifByteType* to, int n) {
  return int(std::fread(to, 1, std::size_t(n), static_cast<std::FILE*>(gif->UserData)));
}

struct Closer {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, Closer>;

// The cause for a failure of giflib: a file that ended, or one that is broken.
std::string Cause(std::FILE* file) { return std::feof(file) ? kCut : kBroken; }

}  // namespace

QImage Decode(std::FILE* file) {
  Gif gif(DGifOpen(file, ReadFile, nullptr));
  if (!gif) throw DecodeError(Cause(file));

  // Extensions up to the first picture: the last graphic control block
  // before it gives its transparent colour.
  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) throw DecodeError(Cause(file));
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    if (record == TERMINATE_RECORD_TYPE) throw DecodeError("GIF に画像がありません。");
    if (record != EXTENSION_RECORD_TYPE) throw DecodeError(kBroken);
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) throw DecodeError(Cause(file));
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = block[1] & 1 ? block[4] : -1;
    while (block)
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) throw DecodeError(Cause(file));
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw DecodeError(Cause(file));

  const GifImageDesc& frame = gif->Image;
  // A screen of no size is taken to be as large as the picture on it.
  const std::int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : std::int64_t(frame.Left) + frame.Width;
  const std::int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : std::int64_t(frame.Top) + frame.Height;
  if (!core::FitsDecodeLimit(screenWidth, screenHeight))
    throw DecodeError(TooLarge(screenWidth, screenHeight));
  if (frame.Width <= 0 || frame.Height <= 0) throw DecodeError("GIF の画像の大きさが 0 です。");
  if (!core::FitsDecodeLimit(frame.Width, frame.Height))
    throw DecodeError(TooLarge(frame.Width, frame.Height));

  std::array<QRgb, 256> colours;
  colours.fill(0xFF000000u);
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  for (int i = 0; map && i < std::min(map->ColorCount, 256); ++i)
    colours[std::size_t(i)] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
  if (transparent >= 0) colours[std::size_t(transparent)] = 0;

  const int width = int(screenWidth), height = int(screenHeight);
  QImage image = NewImage(width, height, QImage::Format_ARGB32);
  // Rows in the order they are stored: interlaced pictures in four passes.
  std::vector<int> order;
  order.reserve(std::size_t(frame.Height));
  if (frame.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < frame.Height; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> line(std::size_t(frame.Width));
  const int left = std::max(frame.Left, 0),
            right = std::min<std::int64_t>(std::int64_t(frame.Left) + frame.Width, width);
  bool complete = frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
  QRgb alphaSeen = 0xFF000000u;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // A row the file ends in (or breaks off in) is left out whole, and so
    // are the rows after it. Reading the last pixel also reads past the
    // picture's data, which fails in a file that ends right there: the last
    // row then keeps the pixels before its last.
    int good = frame.Width;
    if (i + 1 < order.size()) {
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) good = 0;
    } else if (frame.Width > 1 && DGifGetLine(gif.get(), line.data(), frame.Width - 1) == GIF_ERROR) {
      good = 0;
    } else if (DGifGetLine(gif.get(), &line[std::size_t(frame.Width - 1)], 1) == GIF_ERROR) {
      good = frame.Width - 1;
    }
    if (good < frame.Width) complete = false;
    const std::int64_t y = std::int64_t(frame.Top) + order[i];
    if (y >= 0 && y < height) {
      auto* d = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
      for (int x = left; x < std::min<std::int64_t>(right, std::int64_t(frame.Left) + good); ++x) {
        d[x] = colours[line[std::size_t(x - frame.Left)]];
        alphaSeen &= d[x];
      }
    }
    if (good < frame.Width) break;
  }
  if (complete && (alphaSeen >> 24) == 0xFF) image.reinterpretAsFormat(QImage::Format_RGB32);
  return image;
}

}  // namespace picture::gif
