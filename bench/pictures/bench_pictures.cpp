// The bitmap reader against the toolkit's: a 24-bit 6000 × 4000 bitmap
// (72 MB) read through LoadPicture, and through QImageReader's bmp reader,
// in alternating rounds. The fixture is made once under $TMPDIR (or /tmp).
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

void BM_Bitmap(benchmark::State& state) {
  const std::string path = BitmapFolder() + "/photo.bmp";
  // Like with like: both readers give the same pixels.
  {
    const QImage qt =
        QImageReader(QString::fromStdString(path), "bmp").read().convertToFormat(QImage::Format_RGB32);
    const bool same = picture::LoadPicture(path).Image() == qt;
    picture::detail::ForgetLoadedPicture();
    if (!same) {
      state.SkipWithError("the readers disagree about the fixture's pixels");
      return;
    }
  }
  bench::Paired(
      state, "read a 24-bit 6000x4000 bitmap", "QImageReader bmp",
      [&] {
        return bench::Time([&] {
          const picture::Picture p = picture::LoadPicture(path);
          if (p.Width() != kWidth) throw std::runtime_error("the bitmap did not load");
          picture::detail::ForgetLoadedPicture();
        });
      },
      [&] {
        return bench::Time([&] {
          QImageReader reader(QString::fromStdString(path), "bmp");
          const QImage image = reader.read();
          if (image.width() != kWidth) throw std::runtime_error("Qt's reader did not read the bitmap");
        });
      });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string summary = bench::TakeSummaryArgument(argc, argv);
  BitmapFolder();
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("bitmap/24MP", BM_Bitmap)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(bench::Rounds(11));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintFigures();
  if (!summary.empty()) bench::WriteFigures(summary);
  return 0;
}
