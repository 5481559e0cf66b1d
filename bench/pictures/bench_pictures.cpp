// The bitmap and GIF readers against the toolkit's: a 24-bit 6000 × 4000
// bitmap (72 MB) and a 256-colour 4000 × 3000 GIF picked (LoadPicture, the
// preview for the preview box and the rows the conversion reads), and read
// through QImageReader's bmp and gif readers, in alternating rounds. With
// --memory=CASE, instead, the peak memory of a pick and its conversion,
// above the process at rest, against one 32-bit copy of the picture, for
// one case in this process (jpeg-24mp, bitmap-24mp, gif-12mp,
// metafile-12mp, metafile-window, jpeg-400mp, progressive-24mp,
// progressive-256mp, the metafiles made to cost: metafile-fonts,
// metafile-thick-pens, metafile-400mib, the costliest GIF and bitmaps:
// gif-longest-strings, rle8-longest-runs, rle4-longest-runs, and the JPEGs
// made to cost: every case of bench/common/costly_files.h), with the
// processor time and the time until the process's CPU time stops growing;
// for the 400-megapixel JPEG the icon is also compared with the one that
// djpeg's pixels give. bench_window --costly=CASE picks the same files
// through the real window.
// The fixtures are made once under $TMPDIR (or /tmp).
//
//   build/bench/pictures/bench_pictures      the figures, and with
//   --summary=FILE                           them as JSON for bench/compare
//   build/bench/pictures/bench_pictures --memory=gif-12mp
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFont>
#include <QPainter>
#include <fstream>

#include "busy.h"
#include "convert/resample.h"
#include "core/error.h"
#include "costly_files.h"
#include "fixtures.h"
#include "fuzz/costly.h"
#include "memory.h"
#include "metafiles.h"
#include "paired.h"
#include "picture/bmp/source.h"
#include "picture/gif/source.h"
#include "picture/jpeg/input.h"
#include "picture/jpeg/jpeg.h"
#include "picture/load.h"
#include "picture/metafile/metafile.h"
#include "picture/picture.h"
#include "picture/source.h"
#include "picture/surface.h"
#include "wmf_writer.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i) & 0xFF));
}

// A bitmap file header and a 40-byte info header for `bits` per pixel,
// `compression`, `entries` palette entries (written by the caller) and
// `data` bytes of pixels.
std::string BitmapHead(int width, int height, int bits, std::uint32_t compression, int entries,
                       std::uint32_t data) {
  std::string head("BM");
  const std::uint32_t offset = 54 + 4 * std::uint32_t(entries);
  Put(head, offset + data, 4);
  Put(head, 0, 4);
  Put(head, offset, 4);
  for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) Put(head, v, 4);
  Put(head, 1, 2);
  Put(head, std::uint32_t(bits), 2);
  for (std::uint32_t v : {compression, data, 2835u, 2835u, 0u, 0u}) Put(head, v, 4);
  return head;
}

// A photo-like 24-bit bitmap: smooth shading with a little noise, so that
// no row is like another.
void WriteBitmap(const std::string& path, int width, int height) {
  const std::uint32_t row = std::uint32_t(width * 3 + 3) / 4 * 4;
  std::string file = BitmapHead(width, height, 24, 0, 0, row * std::uint32_t(height));
  std::string line(row, '\0');
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = int(noise >> 28);
      line[std::size_t(x) * 3] = char((x * 255 / width + n) & 0xFF);
      line[std::size_t(x) * 3 + 1] = char((y * 255 / height + n) & 0xFF);
      line[std::size_t(x) * 3 + 2] = char(((x + y) * 127 / width + n) & 0xFF);
    }
    file += line;
  }
  bench::WriteFile(path, file);
}

// A clip-art-like run-length 8-bit bitmap: bands of colour a few pixels
// wide, each row in runs of alike pixels.
void WriteRunLengthBitmap(const std::string& path, int width, int height) {
  std::string data;
  for (int y = 0; y < height; ++y) {
    const auto index = [&](int x) { return char((x / 7 * 5 + y / 4 * 3) % 256); };
    for (int x = 0; x < width;) {
      int n = 1;
      while (x + n < width && n < 255 && index(x + n) == index(x)) ++n;
      data.push_back(char(n));
      data.push_back(index(x));
      x += n;
    }
    data.append("\0\0", 2);
  }
  data.append("\0\1", 2);
  std::string file = BitmapHead(width, height, 8, 1, 256, std::uint32_t(data.size()));
  for (int i = 0; i < 256; ++i) Put(file, std::uint32_t(i * 0x030701) & 0xFFFFFF, 4);
  bench::WriteFile(path, file + data);
}

std::string BitmapFolder() {
  return bench::Fixture(
      "bitmap-24mp", [](const std::string& folder) { WriteBitmap(folder + "/photo.bmp", kWidth, kHeight); });
}

constexpr int kGifWidth = 4000, kGifHeight = 3000;

// The codes of `pixels` (8-bit indexes) as a GIF's packed LZW data with a
// minimum code size of 8. A clear code follows whenever the table is full.
std::string Lzw(const std::vector<unsigned char>& pixels) {
  constexpr int kClear = 256, kEnd = 257;
  std::vector<std::uint16_t> child(4096 * 256, 0);  // (string, byte) -> code, 0 when none
  fuzz::GifCodes codes;
  int width = 9, next = 258;
  auto put = [&](int code) { codes.Put(code, width); };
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
  return codes.Bytes();
}

// A photo-like GIF: shading over a 256-colour table with a little noise,
// as a photo reduced to 256 colours with dithering looks.
void WriteGif(const std::string& path, int width, int height) {
  std::string colours;
  for (int i = 0; i < 256; ++i) {
    colours.push_back(char(i));
    colours.push_back(char(255 - i));
    colours.push_back(char(i * 7));
  }
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height));
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = noise >> 30 == 0 ? int(noise >> 27 & 3) : 0;
      pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
          static_cast<unsigned char>((x * 200 / width + y * 55 / height + n) & 0xFF);
    }
  bench::WriteFile(path, fuzz::GifFile(width, height, colours, 8, Lzw(pixels)));
}

std::string GifFolder() {
  return bench::Fixture(
      "gif-12mp", [](const std::string& folder) { WriteGif(folder + "/photo.gif", kGifWidth, kGifHeight); });
}

// The preview box's drawable area, and the icon canvas's.
constexpr QSize kPreviewBox(167, 119);
constexpr int kCanvas = 29;

// The rows of `p` the conversion reads.
std::vector<int> RowsRead(const picture::Picture& p) {
  return picture::Surface::LinesAt(
      convert::PositionsRead(float(p.Width()), float(p.Height()), kCanvas, kCanvas), p.Height());
}

// The source box given the rows of `p` the conversion reads, then the
// conversion onto the canvas, whose pixels it returns.
QImage ConvertRows(const picture::Picture& p) {
  picture::Surface source(1, 1, 0xFFFFFF);
  source.Draw(p.Rows(RowsRead(p)), true);
  picture::detail::ForgetLoadedPicture();
  picture::Surface canvas(kCanvas, kCanvas, 0xFFFFFF);
  state::ProgramState s;
  convert::Resample(s, source, canvas);
  return canvas.Pixels().copy();
}

// What a pick of the file at `path` asks of its picture: the preview for
// the preview box and the rows the conversion reads; then the conversion
// onto the canvas, whose pixels it returns.
QImage PickAndConvert(const std::string& path) {
  const picture::Picture p = picture::LoadPicture(path);
  // As the window asks: the source box tells the picture of its rows before
  // the preview is drawn.
  p.Prefetch(RowsRead(p));
  p.Preview(kPreviewBox);
  return ConvertRows(p);
}

// A pick (PickAndConvert) of the file at `path`, `width` pixels wide,
// against QImageReader's `format` reader reading it.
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
          if (PickAndConvert(path).width() != kCanvas || width <= 0)
            throw std::runtime_error("the picture was not converted");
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

// Progressive JPEGs, as web pictures are: the 24-megapixel photo of the
// window's benchmark made progressive (jpegtran keeps its coefficients), and
// a 256-megapixel one (16,000²).
std::string Progressive(const std::string& name, const std::string& baseline) {
  return bench::Fixture(name,
                        [&](const std::string& folder) {
                          bench::RunProcess({"/usr/bin/jpegtran", "-progressive", "-copy", "none", "-outfile",
                                             folder + "/photo.jpg", baseline});
                        }) +
         "/photo.jpg";
}
std::string ProgressivePhoto() {
  return Progressive("progressive-24mp", bench::PhotoFolder() + "/photo-a.jpg");
}
constexpr int kSide256 = 16000;
std::string Progressive256() {
  const std::string baseline = bench::Fixture("photo-256mp", [](const std::string& folder) {
    bench::WritePhoto(folder + "/photo.jpg", kSide256, kSide256, 90);
  });
  return Progressive("progressive-256mp", baseline + "/photo.jpg");
}

// A pick of the progressive JPEG at `path` against djpeg decoding it at an
// eighth, which reads all of its scans as a pick must.
void AgainstScaledDjpeg(benchmark::State& state, const std::string& path, const char* figure) {
  bench::Paired(
      state, figure, "djpeg -scale 1/8",
      [&] {
        return bench::Time([&] {
          if (PickAndConvert(path).width() != kCanvas)
            throw std::runtime_error("the picture was not converted");
        });
      },
      [&] {
        return bench::RunProcess({"/usr/bin/djpeg", "-scale", "1/8", "-outfile", "/dev/null", path});
      });
}

void BM_Progressive(benchmark::State& state) {
  AgainstScaledDjpeg(state, ProgressivePhoto(), "pick a progressive 24 MP JPEG");
}
void BM_Progressive256(benchmark::State& state) {
  AgainstScaledDjpeg(state, Progressive256(), "pick a progressive 256 MP JPEG");
}

// ---- decoded whole or in one pass --------------------------------------

// The sizes at which a pick may decode a picture whole when it is opened
// (every picture up to a format's Source::WholeUpTo is), each as a width
// and a height of 4:3.
constexpr QSize kWholeSizes[] = {{576, 432},   {1152, 864},  {1448, 1086},
                                 {1632, 1224}, {2000, 1500}, {2304, 1728}};

// Pictures of each format at each of kWholeSizes: photo-like GIFs and
// 24-bit bitmaps, clip-art-like run-length bitmaps.
std::string WholeOrPassFolder() {
  return bench::Fixture("whole-or-pass", [](const std::string& folder) {
    for (const QSize size : kWholeSizes) {
      const std::string name = folder + "/" + std::to_string(size.width());
      WriteGif(name + ".gif", size.width(), size.height());
      WriteBitmap(name + ".bmp", size.width(), size.height());
      WriteRunLengthBitmap(name + ".rle.bmp", size.width(), size.height());
    }
  });
}

// What a pick of the picture at `path` costs its reader (`format`'s
// Source) either way the loader can take it: the rows the conversion reads
// and the preview in one pass (RowsAndPreview), against the whole picture
// decoded when opened and the rows taken from it (the preview is then the
// whole picture). The box thins and smooths either preview alike, so that
// is left out.
void WholeOrPass(benchmark::State& state, const std::string& path, const picture::Format& format,
                 const std::string& figure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    state.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  auto open = [&] { return format.open(fd, st.st_size); };
  const QSize size = open()->Size();
  const std::vector<int> rows = picture::Surface::LinesAt(
      convert::PositionsRead(float(size.width()), float(size.height()), kCanvas, kCanvas), size.height());
  bench::Paired(
      state, figure, "decoded whole",
      [&] {
        return bench::Time([&] {
          if (open()->RowsAndPreview(rows, kPreviewBox).preview.isNull())
            throw std::runtime_error("no preview");
        });
      },
      [&] {
        return bench::Time([&] {
          const picture::Picture whole(open()->Whole());
          if (whole.Rows(rows).Held().isNull()) throw std::runtime_error("no rows");
        });
      });
  ::close(fd);
}

void RegisterWholeOrPass() {
  const std::string folder = WholeOrPassFolder();
  const std::pair<const char*, const picture::Format*> formats[] = {{".gif", &picture::gif::kFormat},
                                                                    {".bmp", &picture::bmp::kFormat},
                                                                    {".rle.bmp", &picture::bmp::kFormat}};
  for (const auto& [ending, format] : formats)
    for (const QSize size : kWholeSizes) {
      const std::string path = folder + "/" + std::to_string(size.width()) + ending;
      const std::string figure = std::string("one pass or whole, ") + (ending + 1) + " " +
                                 std::to_string(size.width()) + "x" + std::to_string(size.height());
      benchmark::RegisterBenchmark(
          figure.c_str(), [=](benchmark::State& state) { WholeOrPass(state, path, *format, figure); })
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(bench::Rounds(11));
    }
}

void BM_Bitmap(benchmark::State& state) {
  AgainstToolkit(state, BitmapFolder() + "/photo.bmp", "bmp", kWidth, "pick a 24-bit 6000x4000 bitmap",
                 "QImageReader bmp");
}

void BM_Gif(benchmark::State& state) {
  AgainstToolkit(state, GifFolder() + "/photo.gif", "gif", kGifWidth, "pick a 256-colour 4000x3000 GIF",
                 "QImageReader gif");
}

// ---- the JPEG threshold of decoding whole ----------------------------------

// The widths of the JPEG photos (4:3) measured for the threshold of decoding
// whole when opened: 0.48, 1.1, 1.9, 3 and 4 MP.
constexpr int kJpegThresholdSides[] = {800, 1200, 1600, 2000, 2312};

// The photos at those sizes, baseline and progressive.
std::string JpegThresholdFolder() {
  return bench::Fixture("jpeg-threshold", [](const std::string& folder) {
    for (const int side : kJpegThresholdSides) {
      const std::string name = folder + "/" + std::to_string(side);
      bench::WritePhoto(name + ".jpg", side, side * 3 / 4, 90);
      bench::RunProcess(
          {"/usr/bin/jpegtran", "-progressive", "-copy", "none", "-outfile", name + "-p.jpg", name + ".jpg"});
    }
  });
}

// The preview's lines, as a source thins its picture for a box.
struct Lines : picture::Source {
  static std::vector<int> Of(int side, int boxSide) { return PreviewLines(side, boxSide); }
};

// The icon from the rows `rows` of a picture of `size`, held in `held`.
QImage ConvertHeld(QSize size, const std::vector<int>& rows, const QImage& held) {
  picture::Surface source(1, 1, 0xFFFFFF);
  source.Draw(picture::Picture(size, rows, held), true);
  picture::Surface canvas(kCanvas, kCanvas, 0xFFFFFF);
  state::ProgramState s;
  convert::Resample(s, source, canvas);
  return canvas.Pixels().copy();
}

// What a pick of the JPEG at `path` (width × height) does on the rows path,
// as its reader does it above the threshold: a file of one scan has its
// rows decoded on a thread of their own beside its preview, a file of
// several has both from one decoder.
void PickJpegAsRows(const std::string& path, int width, int height) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path);
  const std::vector<int> rows = picture::Surface::LinesAt(
      convert::PositionsRead(float(width), float(height), kCanvas, kCanvas), height);
  const auto read = [&](auto decode) {
    core::Input in(file.handle(), file.size(), picture::jpeg::detail::kReadBlock);
    return decode(in);
  };
  QImage held;
  if (path.find("-p.jpg") != std::string::npos) {
    held = read([&](core::Input& in) {
             return picture::jpeg::DecodeScans(in, rows, kPreviewBox, Lines::Of);
           }).rows;
  } else {
    auto prefetched = std::async(std::launch::async, [&] {
      return read([&](core::Input& in) { return picture::jpeg::DecodeRows(in, rows); });
    });
    read([&](core::Input& in) { return picture::jpeg::DecodePreview(in, kPreviewBox, Lines::Of); });
    held = prefetched.get();
  }
  ConvertHeld(QSize(width, height), rows, held);
}

// A pick of a JPEG photo `side` pixels wide, decoded whole when opened (as
// it is at and under the threshold), against the rows path.
void BM_JpegThreshold(benchmark::State& state) {
  const int side = int(state.range(0));
  const bool progressive = state.range(1) != 0;
  const std::string path =
      JpegThresholdFolder() + "/" + std::to_string(side) + (progressive ? "-p.jpg" : ".jpg");
  bench::Paired(
      state,
      std::string(progressive ? "progressive" : "baseline") + " JPEG threshold/" + std::to_string(side) +
          "x" + std::to_string(side * 3 / 4),
      "rows and preview as asked", [&] { return bench::Time([&] { PickAndConvert(path); }); },
      [&] { return bench::Time([&] { PickJpegAsRows(path, side, side * 3 / 4); }); });
}

// ---- peak memory -----------------------------------------------------------

std::string Write(const std::string& folder, const std::string& name, const QByteArray& bytes) {
  const std::string path = folder + "/" + name;
  bench::WriteFile(path, {bytes.constData(), std::size_t(bytes.size())});
  return path;
}

// The widths of the record-heavy metafiles (4:3) measured for the
// threshold of drawing whole at the pick: 0.19, 0.75, 1.7, 3 and 4.7 MP.
constexpr int kThresholdSides[] = {500, 1000, 1500, 2000, 2500};

// Metafiles: one of many records over 4000 × 3000 pixels (shapes, lines
// and text in a grid), the same at the threshold's sizes, and one of 2 KB
// whose window is 12,711 × 7,299 units.
std::string MetafileFolder() {
  return bench::Fixture("metafiles-records", [](const std::string& folder) {
    Write(folder, "many.wmf", bench::RecordHeavyMetafile(4000, 3000));
    // The same drawing at the sizes around the threshold below which a
    // metafile would be drawn whole at the pick.
    for (const int side : kThresholdSides)
      Write(folder, "many-" + std::to_string(side) + ".wmf", bench::RecordHeavyMetafile(side, side * 3 / 4));
    Write(folder, "window.wmf", bench::LargeWindowMetafile());
  });
}

// ---- metafiles ------------------------------------------------------------

// `draw` on the bytes of the metafile at `path`, read from the file as a
// pick reads them.
template <class Draw>
auto OnMetafile(const std::string& path, Draw draw) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path);
  return draw(picture::metafile::Bytes(file.handle(), file.size()));
}

// A pick of a metafile as a small one would be picked if it were drawn
// whole when opened: the whole drawing, the preview drawn from its records,
// and the rows taken from the whole drawing.
QImage PickDrawnWhole(const std::string& path) {
  return OnMetafile(path, [](const picture::metafile::Bytes& bytes) {
    const picture::Picture whole(picture::metafile::Render(bytes));
    picture::metafile::RenderPreview(bytes, kPreviewBox);
    return ConvertRows(whole);
  });
}

// A pick of the metafile at `path` against its whole drawing (Render).
void AgainstWholeDrawing(benchmark::State& state, const std::string& path, const char* figure) {
  bench::Paired(
      state, figure, "its whole drawing", [&] { return bench::Time([&] { PickAndConvert(path); }); },
      [&] {
        return bench::Time(
            [&] { OnMetafile(path, [](const auto& bytes) { return picture::metafile::Render(bytes); }); });
      });
}

void BM_MetafileRecords(benchmark::State& state) {
  AgainstWholeDrawing(state, MetafileFolder() + "/many.wmf", "pick a record-heavy 4000x3000 metafile");
}

void BM_MetafileWindow(benchmark::State& state) {
  AgainstWholeDrawing(state, MetafileFolder() + "/window.wmf", "pick a 12711x7299 metafile window");
}

// A pick of a record-heavy metafile `side` pixels wide, as it is picked
// (its rows drawn as they are asked for), against the same drawn whole
// when opened: below the threshold the second would be chosen.
void BM_MetafileThreshold(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::string path = MetafileFolder() + "/many-" + std::to_string(side) + ".wmf";
  bench::Paired(
      state, "metafile threshold/" + std::to_string(side) + "x" + std::to_string(side * 3 / 4),
      "drawn whole when opened", [&] { return bench::Time([&] { PickAndConvert(path); }); },
      [&] { return bench::Time([&] { PickDrawnWhole(path); }); });
}

// The icon djpeg's pixels of the JPEG at `path` give: its rows read one by
// one from `djpeg -ppm` and only those the conversion reads kept.
QImage IconFromDjpeg(const std::string& path, int width, int height) {
  const std::vector<int> rows = picture::Surface::LinesAt(
      convert::PositionsRead(float(width), float(height), kCanvas, kCanvas), height);
  std::FILE* pipe = ::popen(("/usr/bin/djpeg -ppm '" + path + "'").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run djpeg");
  char magic[3] = {};
  int w = 0, h = 0, max = 0;
  if (std::fscanf(pipe, "%2s %d %d %d", magic, &w, &h, &max) != 4 || w != width || h != height)
    throw std::runtime_error("djpeg gave no picture of the size");
  std::fgetc(pipe);
  QImage held(width, int(rows.size()), QImage::Format_RGB32);
  std::vector<unsigned char> line(std::size_t(width) * 3);
  std::size_t next = 0;
  for (int y = 0; y < height; ++y) {
    if (std::fread(line.data(), 1, line.size(), pipe) != line.size())
      throw std::runtime_error("djpeg stopped");
    if (next < rows.size() && rows[next] == y) {
      auto* to = reinterpret_cast<QRgb*>(held.scanLine(int(next++)));
      for (int x = 0; x < width; ++x)
        to[x] = qRgb(line[std::size_t(x) * 3], line[std::size_t(x) * 3 + 1], line[std::size_t(x) * 3 + 2]);
    }
  }
  ::pclose(pipe);
  picture::Surface source(1, 1, 0xFFFFFF);
  source.Draw(picture::Picture(QSize(width, height), rows, held), true);
  picture::Surface canvas(kCanvas, kCanvas, 0xFFFFFF);
  state::ProgramState s;
  convert::Resample(s, source, canvas);
  return canvas.Pixels().copy();
}

// The peak memory of one pick and conversion, and its time (the processor
// time of every thread, as busy as the pick keeps the machine), as JSON.
int MeasureMemory(const std::string& which) {
  std::string path;
  if (which == "jpeg-24mp") path = bench::PhotoFolder() + "/photo-a.jpg";
  if (which == "jpeg-400mp") path = bench::Photo400Folder() + "/photo.jpg";
  if (which == "progressive-24mp") path = ProgressivePhoto();
  if (which == "progressive-256mp") path = Progressive256();
  if (which == "bitmap-24mp") path = BitmapFolder() + "/photo.bmp";
  if (which == "gif-12mp") path = GifFolder() + "/photo.gif";
  if (which == "metafile-12mp") path = MetafileFolder() + "/many.wmf";
  if (which == "metafile-window") path = MetafileFolder() + "/window.wmf";
  if (const bench::CostlyCase* costly = bench::FindCostlyCase(which))
    path = costly->folder() + "/" + costly->file;
  if (path.empty()) {
    std::fprintf(stderr, "no such case: %s\n", which.c_str());
    return 2;
  }
  int width = 0, height = 0;
  try {
    const picture::Picture header = picture::LoadPicture(path);
    width = header.Width(), height = header.Height();
  } catch (const core::Error&) {
  }
  picture::detail::ForgetLoadedPicture();
  {
    // The program at rest has drawn text already: its fonts are loaded.
    QImage text(64, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&text);
    painter.setFont(QFont("Liberation Sans", 20));
    painter.drawText(2, 28, "Ab");
  }
  const long idle = bench::StatusKiB("VmRSS");
  bench::ResetPeak();
  const long resetPeak = bench::StatusKiB("VmHWM");
  const auto start = bench::Clock::now();
  // A file made to cost is refused, as a pick refuses it, or picked.
  QImage icon;
  std::string outcome = "picked";
  const double cpuStart = bench::CpuSeconds();
  try {
    icon = PickAndConvert(path);
  } catch (const core::Error& e) {
    outcome = "refused: " + e.Cause();
    picture::detail::ForgetLoadedPicture();
  }
  const double cpu = bench::CpuSeconds() - cpuStart;
  const double seconds = bench::Seconds(start, bench::Clock::now());
  const double busy = bench::Seconds(start, bench::Idle([](int ms) { ::usleep(useconds_t(ms) * 1000); }));
  const long peak = bench::StatusKiB("VmHWM");
  const double copy = std::max(1.0, double(width) * height * 4 / 1024);
  std::string exact = "null";
  if (which == "jpeg-400mp") exact = icon == IconFromDjpeg(path, width, height) ? "true" : "false";
  std::printf(
      "{\"case\": \"%s\", \"width\": %d, \"height\": %d, \"idle_kib\": %ld, \"peak_kib\": %ld, "
      "\"copy_kib\": %.0f, \"peak_above_idle_in_copies\": %.4f, \"peak_above_idle_mib\": %.1f, "
      "\"ms\": %.1f, \"cpu_ms\": %.1f, \"busy_ms\": %.1f, \"exact_icon\": %s, \"outcome\": \"%s\"}\n",
      which.c_str(), width, height, idle, peak, copy, (peak - idle) / copy, (peak - idle) / 1024.0,
      seconds * 1e3, cpu * 1e3, busy * 1e3, exact.c_str(), outcome.c_str());
  return resetPeak > idle * 11 / 10 ? 1 : 0;  // the peak did not reset: the figures mean nothing
}

// Registers a benchmark whose rounds bench::Paired times.
benchmark::internal::Benchmark* RegisterPaired(const char* name, void (*run)(benchmark::State&)) {
  return benchmark::RegisterBenchmark(name, run)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(bench::Rounds(11));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string summary = bench::TakeSummaryArgument(argc, argv);
  BitmapFolder();
  GifFolder();
  QGuiApplication app(argc, argv);
  if (argc > 1 && std::strncmp(argv[1], "--memory=", 9) == 0) return MeasureMemory(argv[1] + 9);
  benchmark::Initialize(&argc, argv);
  RegisterPaired("bitmap/24MP", BM_Bitmap);
  RegisterPaired("gif/12MP", BM_Gif);
  RegisterPaired("metafile/records", BM_MetafileRecords);
  RegisterPaired("metafile/window", BM_MetafileWindow);
  for (const int side : kThresholdSides)
    RegisterPaired("metafile/threshold", BM_MetafileThreshold)->Arg(side);
  for (const int side : kJpegThresholdSides)
    for (const int progressive : {0, 1})
      RegisterPaired("jpeg/threshold", BM_JpegThreshold)->Args({side, progressive});
  RegisterPaired("progressive/24MP", BM_Progressive);
  RegisterPaired("progressive/256MP", BM_Progressive256)->Iterations(bench::Rounds(5));
  RegisterWholeOrPass();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintFigures();
  if (!summary.empty()) bench::WriteFigures(summary);
  return 0;
}
