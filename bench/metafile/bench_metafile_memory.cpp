// Peak memory of rendering metafiles: the largest picture the renderer accepts
// (16384 × 16384, 1 GiB of 32-bit pixels) drawn plainly, with the heaviest
// records it allows, cut, and with records that ask for too much. Each case runs
// in a child process; the figure is the rise of its peak resident memory over
// its resident memory just before the render, against the decoded size.
//
//   build/bench/metafile/bench_metafile_memory

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

struct Case {
  const char* name;
  std::function<QByteArray()> file;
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

long StatusKiB(const char* field) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qsizetype(std::char_traits<char>::length(field))).trimmed().split(' ')[0].toLong();
  return -1;
}

// In the child: renders one case and prints "decoded-bytes rise-KiB message".
int RunOne(int index) {
  const QByteArray file = Cases()[std::size_t(index)].file();
  const long before = StatusKiB("VmRSS:");
  QFile reset("/proc/self/clear_refs");
  if (reset.open(QIODevice::WriteOnly)) reset.write("5");
  reset.close();
  long long decoded = 0;
  std::string outcome = "drawn";
  try {
    decoded = picture::metafile::Render(file).sizeInBytes();
  } catch (const picture::DecodeError& e) {
    outcome = std::string("refused: ") + e.what();
  }
  std::printf("%lld %ld %s\n", decoded, StatusKiB("VmHWM:") - before, outcome.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--case") return RunOne(std::atoi(argv[2]));
  std::printf("| case | decoded MiB | peak rise MiB | rise / decoded | outcome |\n|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--case", QString::number(i)});
    child.waitForFinished(-1);
    long long decoded = 0;
    long rise = 0;
    char outcome[512] = {};
    std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld %511[^\n]", &decoded, &rise, outcome);
    const double mib = decoded / 1048576.0, riseMib = rise / 1024.0;
    std::printf("| %s | %.0f | %.0f | %s | %s |\n", Cases()[i].name, mib, riseMib,
                decoded ? QByteArray::number(riseMib / mib, 'f', 3).constData() : "-", outcome);
  }
  return 0;
}
