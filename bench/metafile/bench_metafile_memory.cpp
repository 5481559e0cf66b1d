// Peak memory of rendering metafiles: the largest picture the renderer draws
// whole (16384 × 16384, 1 GiB of 32-bit pixels) drawn plainly, with the heaviest
// records it allows, cut, and with records that ask for too much; and what a
// pick draws (the 30 rows the icon reads and the preview box) of a small file
// with a large window and of a file of many records. Each case runs in a child
// process; the figure is the rise of its peak resident memory over its resident
// memory just before the render, against the size of one whole picture, and the
// time it took.
//
//   build/bench/metafile/bench_metafile_memory

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "memory.h"
#include "metafiles.h"
#include "picture/metafile/metafile.h"
#include "wmf_writer.h"

namespace {

using test::WmfWriter;

constexpr int kSide = 16384;

WmfWriter Largest() {
  WmfWriter w;
  w.Placeable(0, 0, kSide, kSide, 96).Pen(5, 0, 0).Brush(0, 0xFFFF0000).Select(0).Select(1);
  return w.Rectangle(0, 0, kSide, kSide);
}

enum class Draw { kWhole, kPick };

struct Case {
  const char* name;
  std::function<QByteArray()> file;
  Draw draw = Draw::kWhole;
};

// The largest picture with a run-length bitmap of side × side pixels stretched over
// it: four bytes of data, whatever the side.
QByteArray WithRunLengths(int side) {
  const QByteArray dib = WmfWriter::RawDib(side, side, 8, 1, {}, {0, 0xFF0000}, QByteArray("\x00\x01", 2));
  return Largest().StretchDib(dib, side, side, 0, 0, kSide, kSide).Bytes();
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"largest box, one fill", [] { return Largest().Bytes(); }},
      {"largest box, cut after its header", [] { return Largest().Bytes(false).left(22 + 18); }},
      {"largest box sized by its drawing",
       [] { return WmfWriter().Pen(5, 0, 0).Select(0).Rectangle(0, 0, kSide, kSide).Bytes(); }},
      {"+ a 16-megapixel run-length bitmap", [] { return WithRunLengths(4096); }},
      {"+ 60 clipping slivers, filled",
       [] {
         WmfWriter w = Largest();
         for (int i = 0; i < 60; ++i) w.Record(0x0415, {kSide, 2 * i + 1, 0, 2 * i});
         return w.Rectangle(0, 0, kSide, kSide).Bytes();
       }},
      {"+ text 16384 pixels high",
       [] { return Largest().Font(-kSide, "Liberation Sans").Select(2).TextOut(0, 0, "WW").Bytes(); }},
      {"2 KB, window 12711 × 7299, whole", bench::LargeWindowMetafile},
      {"2 KB, window 12711 × 7299, pick: 30 rows and a 170 × 115 preview", bench::LargeWindowMetafile,
       Draw::kPick},
      {"10,000 records on 4000 × 3000, whole", [] { return bench::RecordHeavyMetafile(4000, 3000); }},
      {"10,000 records on 4000 × 3000, pick: 30 rows and a 170 × 115 preview",
       [] { return bench::RecordHeavyMetafile(4000, 3000); }, Draw::kPick},
      {"largest box, pick: 30 rows and a 170 × 115 preview", [] { return Largest().Bytes(); }, Draw::kPick},
      {"bomb: a bitmap claiming 64 megapixels", [] { return WithRunLengths(8192); }},
      {"bomb: clipping of a thousand slivers",
       [] {
         WmfWriter w = Largest();
         for (int i = 0; i < 1000; ++i) w.Record(0x0415, {kSide, 2 * i + 1, 0, 2 * i});
         return w.Rectangle(0, 0, kSide, kSide).Bytes();
       }},
  };
  return cases;
}

// What a pick draws: the rows the icon's 29 × 29 samples read (and one more),
// and the preview. Gives the bytes of one whole picture.
long long Pick(const QByteArray& file) {
  const QSize size = picture::metafile::NaturalSize(file);
  std::vector<int> rows;
  rows.reserve(30);
  for (int i = 0; i < 30; ++i) rows.push_back(int(std::int64_t(i) * (size.height() - 1) / 29));
  picture::metafile::RenderRows(file, rows);
  picture::metafile::RenderPreview(file, QSize(170, 115));
  return std::int64_t(size.width()) * size.height() * 4;
}

// In the child: renders one case and prints "decoded-bytes rise-KiB milliseconds message".
int RunOne(int index) {
  const Case& c = Cases()[std::size_t(index)];
  const QByteArray file = c.file();
  const long before = bench::StatusKiB("VmRSS");
  bench::ResetPeak();
  long long decoded = 0;
  std::string outcome = "drawn";
  QElapsedTimer timer;
  timer.start();
  try {
    decoded = c.draw == Draw::kPick ? Pick(file) : picture::metafile::Render(file).sizeInBytes();
  } catch (const picture::DecodeError& e) {
    outcome = std::string("refused: ") + e.what();
  }
  const long long ms = timer.elapsed();
  std::printf("%lld %ld %lld %s\n", decoded, bench::StatusKiB("VmHWM") - before, ms, outcome.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--case") return RunOne(std::atoi(argv[2]));
  std::printf(
      "| case | whole MiB | peak rise MiB | rise / whole | ms | outcome |\n|---|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--case", QString::number(i)});
    child.waitForFinished(-1);
    long long decoded = 0;
    long rise = 0;
    long long ms = 0;
    char outcome[512] = {};
    std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld %lld %511[^\n]", &decoded, &rise, &ms,
                outcome);
    const double mib = double(decoded) / 1048576.0, riseMib = double(rise) / 1024.0;
    std::printf("| %s | %.0f | %.1f | %s | %lld | %s |\n", Cases()[i].name, mib, riseMib,
                decoded ? QByteArray::number(riseMib / mib, 'f', 3).constData() : "-", ms, outcome);
  }
  return 0;
}
