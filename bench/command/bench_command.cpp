// The command line's icons, the road a script takes, against the tools
// people script instead, in one run on the same files:
//   icon/24MP      tarvel --icon OUT.ico on the 24-megapixel photo, against
//                  `convert IN -sample 29x29! OUT.ico`            (goal <= 0.4)
//   icons/1000     tarvel --icons on 1,000 small pictures of the four
//                  formats, against `mogrify -sample 29x29! -format ico`
//                  on the same files                              (goal <= 0.3)
//   start-up       tarvel --icon on a 1 x 1 bitmap, against tarvel --version
// Each round writes new files: what the last round wrote is removed first,
// untimed. A goal missed makes the driver fail.
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures.h"
#include "paired.h"
#include "wmf_writer.h"

namespace {

using bench::Paired;
using bench::RunProcess;

constexpr char kProgram[] = TARVEL_PROGRAM;
constexpr int kSmallPictures = 1000;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
    throw std::runtime_error("cannot write " + path);
}

void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i) & 0xFF));
}

// A 24-bit bitmap of shading and stripes.
std::string Bitmap(int width, int height) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::string file("BM");
  Put(file, std::uint32_t(54 + stride * height), 4);
  Put(file, 0, 4);
  Put(file, 54, 4);
  Put(file, 40, 4);
  Put(file, std::uint32_t(width), 4);
  Put(file, std::uint32_t(height), 4);
  Put(file, 1, 2);
  Put(file, 24, 2);
  for (int i = 0; i < 6; ++i) Put(file, i == 1 ? std::uint32_t(stride * height) : 0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      file.push_back(char(x * 255 / width));
      file.push_back(char(y * 255 / height));
      file.push_back(char((x / 4 + y / 4) % 2 ? 200 : 40));
    }
    file.append(std::size_t(stride - width * 3), '\0');
  }
  return file;
}

// A metafile of clip art: shapes, a line and a word of text.
std::string Metafile(int width, int height) {
  test::WmfWriter w;
  const QByteArray bytes = w.WindowExt(width, height)
                               .Pen(0, 2, 0xFF0000FF)
                               .Brush(0, 0xFFFF0000)
                               .Select(0)
                               .Select(1)
                               .Rectangle(width / 10, height / 10, width / 2, height / 2)
                               .Ellipse(width / 3, height / 3, width * 9 / 10, height * 9 / 10)
                               .MoveTo(0, height - 1)
                               .LineTo(width - 1, 0)
                               .Font(-height / 5, "Liberation Sans")
                               .Select(2)
                               .BkMode(1)
                               .TextOut(width / 8, height * 2 / 3, "Icon")
                               .Bytes();
  std::string file(bytes.constData(), std::size_t(bytes.size()));
  // The header's largest record, in words, which ImageMagick's reader
  // (libwmf) needs and ours does not: the writer leaves it 0.
  std::uint32_t largest = 0;
  for (std::size_t at = 18; at + 6 <= file.size();) {
    const std::uint32_t words = std::uint32_t(std::uint8_t(file[at])) |
                                std::uint32_t(std::uint8_t(file[at + 1])) << 8 |
                                std::uint32_t(std::uint8_t(file[at + 2])) << 16;
    if (words < 3) break;
    largest = std::max(largest, words);
    at += std::size_t(words) * 2;
  }
  for (int i = 0; i < 4; ++i) file[std::size_t(12 + i)] = char(largest >> (8 * i) & 0xFF);
  return file;
}

// 1,000 pictures of 40 to 200 pixels a side, a quarter of each format, as
// clip art and snapshots come; the GIFs are the bitmaps as ImageMagick
// writes them.
std::string SmallPicturesFolder() {
  return bench::Fixture("small-pictures", [](const std::string& folder) {
    const std::string gifs = folder + "/.gif-sources";
    bench::MakeFolder(gifs);
    for (int i = 0; i < kSmallPictures; ++i) {
      const int width = 40 + i * 37 % 161, height = 40 + i * 53 % 161;
      const std::string name = bench::Numbered("/p-%04d", i);
      switch (i % 4) {
        case 0:
          WriteFile(folder + name + ".bmp", Bitmap(width, height));
          break;
        case 1:
          bench::WritePhoto(folder + name + ".jpg", width, height, 90);
          break;
        case 2:
          WriteFile(gifs + name + ".bmp", Bitmap(width, height));
          break;
        default:
          WriteFile(folder + name + ".wmf", Metafile(width, height));
      }
    }
    RunProcess(
        {"/bin/sh", "-c",
         "/usr/bin/mogrify -path '" + folder + "' -format gif '" + gifs + "'/*.bmp && rm -r '" + gifs + "'"});
  });
}

std::vector<std::string> SmallPictures() {
  glob_t found{};
  std::vector<std::string> paths;
  if (::glob((SmallPicturesFolder() + "/p-*").c_str(), 0, nullptr, &found) == 0)
    paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  ::globfree(&found);
  if (paths.size() != std::size_t(kSmallPictures))
    throw std::runtime_error("the small pictures are not all there");
  return paths;
}

// An empty folder of its own for each side's icons, emptied before a round.
std::string Output(const std::string& name) {
  const std::string folder = bench::Fixture("command-icons", [](const std::string&) {}) + "/" + name;
  bench::MakeFolder(folder);
  RunProcess({"/bin/sh", "-c", "rm -f '" + folder + "'/*.ico"});
  return folder;
}

std::string Photo() { return bench::PhotoFolder() + "/photo-a.jpg"; }

void BM_Icon24(benchmark::State& state) {
  Paired(
      state, "icon/24MP", "convert -sample",
      [] {
        const std::string out = Output("ours") + "/photo.ico";
        return RunProcess({kProgram, "--icon", out, Photo()});
      },
      [] {
        const std::string out = Output("theirs") + "/photo.ico";
        return RunProcess({"/usr/bin/convert", Photo(), "-sample", "29x29!", out});
      });
}

void BM_Icons1000(benchmark::State& state) {
  const std::vector<std::string> pictures = SmallPictures();
  Paired(
      state, "icons/1000", "mogrify -sample",
      [&] {
        std::vector<std::string> args = {kProgram, "--quiet", "--icons", Output("ours"), "--"};
        args.insert(args.end(), pictures.begin(), pictures.end());
        return RunProcess(args);
      },
      [&] {
        std::vector<std::string> args = {"/usr/bin/mogrify", "-path", Output("theirs"), "-sample", "29x29!",
                                         "-format",          "ico"};
        args.insert(args.end(), pictures.begin(), pictures.end());
        return RunProcess(args);
      });
}

void BM_StartUp(benchmark::State& state) {
  const std::string dot =
      bench::Fixture("one-pixel",
                     [](const std::string& folder) { WriteFile(folder + "/dot.bmp", Bitmap(1, 1)); }) +
      "/dot.bmp";
  Paired(
      state, "start-up", "tarvel --version",
      [&] {
        return RunProcess({kProgram, "--icon", Output("ours") + "/dot.ico", dot});
      },
      [] {
        return RunProcess({kProgram, "--version"});
      });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string summary = bench::TakeSummaryArgument(argc, argv);
  benchmark::Initialize(&argc, argv);
  const int rounds = bench::Rounds(11);
  using Run = void (*)(benchmark::State&);
  const std::pair<const char*, Run> benchmarks[] = {
      {"icon/24MP", BM_Icon24}, {"icons/1000", BM_Icons1000}, {"start-up", BM_StartUp}};
  for (const auto& [name, run] : benchmarks)
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(rounds);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintFigures();
  if (!summary.empty()) bench::WriteFigures(summary);
  const std::pair<const char*, double> goals[] = {{"icon/24MP", 0.4}, {"icons/1000", 0.3}};
  int missed = 0;
  for (const auto& [name, limit] : goals) {
    const auto found = bench::Figures().find(name);
    if (found == bench::Figures().end() || found->second.ratio > limit) {
      std::fprintf(stderr, "bench_command: %s missed its goal of %g\n", name, limit);
      ++missed;
    }
  }
  return missed ? 1 : 0;
}
