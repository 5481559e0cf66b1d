// The bitmap and GIF readers against the toolkit's: a 24-bit 6000 × 4000
// bitmap (72 MB) and a 256-colour 4000 × 3000 GIF read through LoadPicture,
// and through QImageReader's bmp and gif readers, in alternating rounds. The
// fixtures are made once under $TMPDIR (or /tmp).
//
//   build/bench/pictures/bench_pictures      the figures, and with
//   --summary=FILE                           them as JSON for bench/compare
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures.h"
#include "paired.h"
#include "picture/load.h"
#include "picture/picture.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i) & 0xFF));
}

// A photo-like 24-bit bitmap: smooth shading with a little noise, so that
// no row is like another.
std::string BitmapFolder() {
  return bench::Fixture("bitmap-24mp", [](const std::string& folder) {
    const std::uint32_t row = (kWidth * 3 + 3) / 4 * 4;
    std::string head("BM");
    Put(head, 54 + row * kHeight, 4);
    Put(head, 0, 4);
    Put(head, 54, 4);
    for (std::uint32_t v : {40u, std::uint32_t(kWidth), std::uint32_t(kHeight)}) Put(head, v, 4);
    Put(head, 1, 2);
    Put(head, 24, 2);
    for (std::uint32_t v : {0u, row * kHeight, 2835u, 2835u, 0u, 0u}) Put(head, v, 4);
    std::FILE* f = std::fopen((folder + "/photo.bmp").c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write the bitmap fixture");
    std::fwrite(head.data(), 1, head.size(), f);
    std::vector<unsigned char> line(row, 0);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        noise = noise * 1103515245u + 12345u;
        const int n = int(noise >> 28);
        line[std::size_t(x) * 3] = static_cast<unsigned char>((x * 255 / kWidth + n) & 0xFF);
        line[std::size_t(x) * 3 + 1] = static_cast<unsigned char>((y * 255 / kHeight + n) & 0xFF);
        line[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(((x + y) * 127 / kWidth + n) & 0xFF);
      }
      std::fwrite(line.data(), 1, line.size(), f);
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write the bitmap fixture");
  });
}

constexpr int kGifWidth = 4000, kGifHeight = 3000;

// The codes of `pixels` (8-bit indexes) as a GIF's LZW data with a minimum
// code size of 8, in sub-blocks of 255 bytes, ended by the empty one. A
// clear code follows whenever the table is full.
std::string Lzw(const std::vector<unsigned char>& pixels) {
  constexpr int kClear = 256, kEnd = 257;
  std::vector<std::uint16_t> child(4096 * 256, 0);  // (string, byte) -> code, 0 when none
  std::string bytes;
  std::uint32_t acc = 0;
  int filled = 0, width = 9, next = 258;
  auto put = [&](int code) {
    acc |= std::uint32_t(code) << filled;
    for (filled += width; filled >= 8; filled -= 8, acc >>= 8) bytes.push_back(char(acc & 0xFF));
  };
  put(kClear);
  int string = pixels.empty() ? -1 : pixels[0];
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const std::size_t key = std::size_t(string) * 256 + pixels[i];
    if (child[key]) {
      string = child[key];
      continue;
    }
    put(string);
    child[key] = std::uint16_t(next++);
    if (next == 4096) {
      put(kClear);
      std::fill(child.begin(), child.end(), 0);
      width = 9, next = 258;
    } else if (next > (1 << width)) {
      ++width;
    }
    string = pixels[i];
  }
  if (string >= 0) put(string);
  put(kEnd);
  if (filled) bytes.push_back(char(acc & 0xFF));
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
    out.push_back(char(n));
    out.append(bytes, at, n);
  }
  out.push_back('\0');
  return out;
}

// A photo-like GIF: shading over a 256-colour table with a little noise,
// as a photo reduced to 256 colours with dithering looks.
std::string GifFolder() {
  return bench::Fixture("gif-12mp", [](const std::string& folder) {
    std::string file("GIF89a");
    Put(file, kGifWidth, 2);
    Put(file, kGifHeight, 2);
    file.append("\xF7\x00\x00", 3);
    for (int i = 0; i < 256; ++i) {
      file.push_back(char(i));
      file.push_back(char(255 - i));
      file.push_back(char(i * 7));
    }
    file.push_back(char(0x2C));
    Put(file, 0, 4);
    Put(file, kGifWidth, 2);
    Put(file, kGifHeight, 2);
    file.push_back('\0');
    file.push_back(char(8));
    std::vector<unsigned char> pixels(std::size_t(kGifWidth) * kGifHeight);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kGifHeight; ++y)
      for (int x = 0; x < kGifWidth; ++x) {
        noise = noise * 1103515245u + 12345u;
        const int n = noise >> 30 == 0 ? int(noise >> 27 & 3) : 0;
        pixels[std::size_t(y) * kGifWidth + x] =
            static_cast<unsigned char>((x * 200 / kGifWidth + y * 55 / kGifHeight + n) & 0xFF);
      }
    file += Lzw(pixels);
    file.push_back(char(0x3B));
    std::FILE* f = std::fopen((folder + "/photo.gif").c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write the GIF fixture");
    std::fwrite(file.data(), 1, file.size(), f);
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write the GIF fixture");
  });
}

// LoadPicture against QImageReader's `format` reader on the file at `path`,
// `width` pixels wide.
void AgainstToolkit(benchmark::State& state, const std::string& path, const char* format, int width,
                    const char* figure, const char* reference) {
  // Like with like: both readers give the same pixels.
  {
    const QImage qt =
        QImageReader(QString::fromStdString(path), format).read().convertToFormat(QImage::Format_RGB32);
    const bool same = picture::LoadPicture(path).Image() == qt;
    picture::detail::ForgetLoadedPicture();
    if (!same) {
      state.SkipWithError("the readers disagree about the fixture's pixels");
      return;
    }
  }
  bench::Paired(
      state, figure, reference,
      [&] {
        return bench::Time([&] {
          const picture::Picture p = picture::LoadPicture(path);
          if (p.Width() != width) throw std::runtime_error("the picture did not load");
          picture::detail::ForgetLoadedPicture();
        });
      },
      [&] {
        return bench::Time([&] {
          QImageReader reader(QString::fromStdString(path), format);
          const QImage image = reader.read();
          if (image.width() != width) throw std::runtime_error("Qt's reader did not read the picture");
        });
      });
}

void BM_Bitmap(benchmark::State& state) {
  AgainstToolkit(state, BitmapFolder() + "/photo.bmp", "bmp", kWidth, "read a 24-bit 6000x4000 bitmap",
                 "QImageReader bmp");
}

void BM_Gif(benchmark::State& state) {
  AgainstToolkit(state, GifFolder() + "/photo.gif", "gif", kGifWidth, "read a 256-colour 4000x3000 GIF",
                 "QImageReader gif");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string summary = bench::TakeSummaryArgument(argc, argv);
  BitmapFolder();
  GifFolder();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("bitmap/24MP", BM_Bitmap)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(bench::Rounds(11));
  benchmark::RegisterBenchmark("gif/12MP", BM_Gif)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(bench::Rounds(11));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintFigures();
  if (!summary.empty()) bench::WriteFigures(summary);
  return 0;
}
