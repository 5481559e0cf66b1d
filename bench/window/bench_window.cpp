// The real main window on the offscreen platform, driven as a user drives
// it, each step timed side by side with the program people would otherwise
// use for the same work:
//
//   pick     a click on a 24-megapixel JPEG in the picture list (File1_Click:
//            the preview painted, the source box ready), against
//            `djpeg -bmp -outfile /dev/null` decoding the same file once,
//            and against ImageMagick's `convert in.jpg bmp:/dev/null`; the
//            same for a 100-megapixel JPEG
//   road     pick, "Icon Conv =>", a name, "Icon File Save" as .ico, against
//            ImageMagick's `convert in.jpg -sample 29x29! out.ico`, and
//            against djpeg as above; the same for a 100-megapixel JPEG
//   convert  "Icon Conv =>" alone, from sources of many sizes, against the pick
//   repaint  the whole window painted with the photo picked and with nothing
//   close    the window closed 0.3 s into the pick of a 400-megapixel JPEG,
//            from the close to the end of the run, against the rest of the
//            same pick left to finish (which the close waited for when the
//            pick ran on the window's thread)
//   folders  opening a folder of 100,000 files (10,000 pictures) and one of
//            10,000 subfolders by a double-click on its row, and filling the
//            picture list or the folder list alone, each in an event of its
//            own, against `ls -f` on the same folder
//   follow   a picture copied by `cp` into the folder shown, until the
//            picture list shows it, against the second it may take
//
// A paired benchmark runs ours and the reference one after the other in each
// round (the order alternating) and reports the medians and the median of
// the per-round ratios. `--memory` instead prints the process's peak memory
// while the 24-megapixel picture is picked, above its idle size, `--check`
// compares the picked pixels with djpeg's, and `--preview` compares the
// preview shown with the whole picture smoothed down to the box.
//
// `--costly=CASE` picks one file made to cost a pick all it can (the cases
// of bench/common/costly_files.h, which bench_pictures --memory=CASE picks
// without a window) in a fresh window of this process, and prints as one
// JSON line how long the window stayed busy after the click (until the
// process's CPU time stopped growing), the peak memory above the idle
// window, and whether the preview showed the picture or the window refused
// it, with the message it showed. The refusal is the program's own message
// box; it is closed as soon as it is shown, by Enter on it as a user would
// close it, so no time waiting for a person is counted, and how long it
// stayed open is printed beside. It exits 1 when the pick missed its goal
// (idle within 2 s, 256 MiB, shown or refused with a message), 3 when its
// figures mean nothing.
//
//   build/bench/window/bench_window                      everything
//   build/bench/window/bench_window --benchmark_filter=pick
//   build/bench/window/bench_window --memory
//   build/bench/window/bench_window --memory=portrait    the same, turned upright
//   build/bench/window/bench_window --costly=gif-longest-strings
//   TARVEL_BENCH_ROUNDS=21 build/bench/window/bench_window --summary=out.json
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "busy.h"
#include "core/error.h"
#include "costly_files.h"
#include "files/folder.h"
#include "fixtures.h"
#include "forms/access.h"
#include "forms/app.h"
#include "forms/dispatch.h"
#include "forms/widgets.h"
#include "mainwin/tarvel.h"
#include "memory.h"
#include "paired.h"
#include "picture/load.h"
#include "picture/picture.h"

namespace {

using bench::Figure;
using bench::Figures;
using bench::Median;
using bench::Paired;
using bench::ResetPeak;
using bench::RunProcess;
using bench::StatusKiB;
using bench::Time;

// The main window, opened on a folder as a user would open it.
struct Window {
  mainwin::tarvel w;
  std::vector<std::string> errors;

  Window() {
    forms::SetErrorReporter([this](const core::Error& e) { errors.push_back(e.Message()); });
    w.Show();
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  void Open(const std::string& folder) {
    w.Dir1.SetPath(folder);
    Settle();
    Check();
  }
  void Check() {
    if (!errors.empty()) {
      const std::string first = errors.front();
      errors.clear();
      throw std::runtime_error("the window reported: " + first);
    }
  }
  // A click on a row of the picture list: File1_Click, then the events it
  // leaves (the preview and the source box painted).
  void Pick(int row, int width = bench::kPhotoWidth) {
    w.File1.SetListIndex(row);
    QCoreApplication::processEvents();
    Check();
    if (w.Picture1.ScaleWidth() != float(width) || w.Image1.Shown().IsEmpty())
      throw std::runtime_error("the pick did not show the picture");
  }
};

Window& TheWindow() {
  static Window* window = new Window;
  return *window;
}

std::string Photo(char which) { return bench::PhotoFolder() + "/photo-" + which + ".jpg"; }

void BM_Pick(benchmark::State& state) {
  Window& win = TheWindow();
  win.Open(bench::PhotoFolder());
  int row = 0;
  Paired(
      state, "pick", "djpeg",
      [&] {
        row = 1 - row;
        return Time([&] { win.Pick(row); });
      },
      [&] {
        return RunProcess({"/usr/bin/djpeg", "-bmp", "-outfile", "/dev/null", Photo('a')});
      });
}

// A portrait photo, turned upright by its EXIF orientation.
void BM_PickPortrait(benchmark::State& state) {
  Window& win = TheWindow();
  win.Open(bench::PortraitFolder());
  int row = 0;
  Paired(
      state, "pick portrait", "djpeg",
      [&] {
        row = 1 - row;
        return Time([&] { win.Pick(row, bench::kPhotoHeight); });
      },
      [&] {
        return RunProcess(
            {"/usr/bin/djpeg", "-bmp", "-outfile", "/dev/null", bench::PortraitFolder() + "/portrait-a.jpg"});
      });
}

// The reference programs, on the file at `path`.
double Djpeg(const std::string& path) {
  return RunProcess({"/usr/bin/djpeg", "-bmp", "-outfile", "/dev/null", path});
}
double ImageMagickDecode(const std::string& path) {
  return RunProcess({"/usr/bin/convert", path, "bmp:/dev/null"});
}
double ImageMagickIcon(const std::string& path) {
  const std::string theirs = bench::EmptyFolder() + "/road.ico";
  ::unlink(theirs.c_str());
  return RunProcess({"/usr/bin/convert", path, "-sample", "29x29!", theirs});
}

// A pick of one of the two photos of `folder`, `width` wide, against
// `reference` on the first.
void PickAgainst(benchmark::State& state, const std::string& name, const std::string& folder, int width,
                 const std::string& referenceName, double (*reference)(const std::string&)) {
  Window& win = TheWindow();
  win.Open(folder);
  int row = 0;
  Paired(
      state, name, referenceName,
      [&] {
        row = 1 - row;
        return Time([&] { win.Pick(row, width); });
      },
      [&] { return reference(folder + "/photo-a.jpg"); });
}

// The road's time on the window's photo in `row`, `width` wide: pick,
// "Icon Conv =>", a name typed, "Icon File Save" as `icon` (removed first,
// untimed), with the events each step leaves; checked to have saved.
double TimedRoad(Window& win, const std::string& icon, int row, int width) {
  ::unlink(icon.c_str());
  const double t = Time([&] {
    win.Pick(row, width);
    win.w.Command1.Press();
    QCoreApplication::processEvents();
    win.w.Text1.SetText("road.ico");
    win.w.Command3.Press();
    QCoreApplication::processEvents();
  });
  win.Check();
  if (::access(icon.c_str(), F_OK) != 0) throw std::runtime_error("the icon was not saved");
  return t;
}

// Pick, convert and save as .ico, as BM_Road, from `folder`.
void RoadAgainst(benchmark::State& state, const std::string& name, const std::string& folder, int width,
                 const std::string& referenceName, double (*reference)(const std::string&)) {
  Window& win = TheWindow();
  win.Open(folder);
  const std::string icon = folder + "/road.ico";
  int row = 0;
  Paired(
      state, name, referenceName,
      [&] {
        row = 1 - row;
        return TimedRoad(win, icon, row, width);
      },
      [&] { return reference(folder + "/photo-a.jpg"); });
  ::unlink(icon.c_str());
}

// LoadPicture alone, for the breakdown of the pick.
void BM_Decode(benchmark::State& state) {
  const std::string path = Photo('a');
  Paired(
      state, "decode", "djpeg",
      [&] {
        picture::detail::ForgetLoadedPicture();
        picture::Picture picture;
        const double t = Time([&] { picture = picture::LoadPicture(path); });
        picture::detail::ForgetLoadedPicture();
        return t;
      },
      [&] {
        return RunProcess({"/usr/bin/djpeg", "-bmp", "-outfile", "/dev/null", path});
      });
}

void BM_Road(benchmark::State& state) {
  Window& win = TheWindow();
  win.Open(bench::PhotoFolder());
  const std::string icon = bench::PhotoFolder() + "/road.ico";
  const std::string theirs = bench::EmptyFolder() + "/road.ico";
  int row = 0;
  Paired(
      state, "road", "convert -sample",
      [&] {
        row = 1 - row;
        return TimedRoad(win, icon, row, bench::kPhotoWidth);
      },
      [&] {
        ::unlink(theirs.c_str());
        return RunProcess({"/usr/bin/convert", Photo('a'), "-sample", "29x29!", theirs});
      });
  ::unlink(icon.c_str());
}

// "Icon Conv =>" onto the canvas from a source of the given size (0 × 0: the
// picked 24-megapixel photo), with the canvas repainted.
void BM_Convert(benchmark::State& state) {
  Window& win = TheWindow();
  const int width = int(state.range(0)), height = int(state.range(1));
  if (width == 0) {
    win.Open(bench::PhotoFolder());
    win.w.File1.SetListIndex(-1);
    win.Pick(0);
  } else {
    QImage source(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) source.setPixel(x, y, qRgb(x * 7, y * 13, (x ^ y) * 3));
    win.w.Picture1.SetPicture(picture::Picture(source));
    win.w.State().ImageName = "source";
  }
  QCoreApplication::processEvents();
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(Time([&] {
      win.w.Command1.Press();
      QCoreApplication::processEvents();
    }));
  }
  win.Check();
  Figure& f = Figures()[width ? "convert/" + std::to_string(width) + "x" + std::to_string(height)
                              : "convert/24MP picked"];
  f.ours = Median(times) * 1e3;
  f.rounds = int(times.size());
  f.referenceName = "pick";
}

// What is timed on a big folder.
enum class FolderStep {
  PictureList,  // File1.SetPath in an event of its own: the picture list filled
  FolderList,   // Dir1.Refresh in an event of its own: the folder list filled
  Open,         // a double-click on the folder's row, from its parent: Dir1_Change and all three lists
};

// A double-click on the row of `folder` in the folder list, which shows it
// (a subfolder of the folder shown, or one of its ancestors), and the events
// it leaves: the folder opened as a user opens it, in one event, where each
// list that shows the folder is given the one reading of it.
void DoubleClickFolder(Window& win, const std::string& folder) {
  const std::vector<std::string> rows = win.w.Dir1.Entries();
  const auto found = std::find(rows.begin(), rows.end(), folder);
  if (found == rows.end()) throw std::runtime_error("the folder list does not show " + folder);
  auto* view = qobject_cast<QAbstractItemView*>(forms::detail::WidgetOf(win.w.Dir1));
  const QModelIndex index = view->model()->index(int(found - rows.begin()), 0);
  view->scrollTo(index);
  // Through the window, as the window system delivers it: press, release,
  // and a second press that the toolkit makes a double-click.
  QWidget* top = view->window();
  QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {},
                     view->viewport()->mapTo(top, view->visualRect(index).center()));
  QCoreApplication::processEvents();
}

void BM_Folder(benchmark::State& state, const std::string& name, std::string (*fixture)(), FolderStep step) {
  Window& win = TheWindow();
  const std::string folder = fixture();
  if (step == FolderStep::FolderList) win.Open(folder);
  Paired(
      state, name, "ls -f",
      [&] {
        // From the folder above, where the folder's row is shown (the
        // folder list raises Change only when its folder changes).
        if (step == FolderStep::Open) win.Open(bench::Root());
        const long reads = files::detail::FolderReads(folder);
        const double t = Time([&] {
          switch (step) {
            case FolderStep::PictureList:
              forms::Raise([&] { win.w.File1.SetPath(folder); });
              break;
            case FolderStep::FolderList:
              forms::Raise([&] { win.w.Dir1.Refresh(); });
              break;
            case FolderStep::Open:
              DoubleClickFolder(win, folder);
              break;
          }
          QCoreApplication::processEvents();
        });
        win.Check();
        if (step == FolderStep::Open && win.w.Dir1.Path() != folder)
          throw std::runtime_error("the double-click did not open " + folder);
        if (files::detail::FolderReads(folder) != reads + 1)
          throw std::runtime_error("the folder was not read exactly once: " + folder);
        return t;
      },
      [&] {
        return RunProcess({"/bin/ls", "-f", folder});
      });
  win.Open(bench::EmptyFolder());
}

// Another program (cp) copies a picture into the folder shown: from its
// start until the picture list shows the copy, with nothing done in the
// window, against the second it may take. The copy is removed between
// rounds, and the window left idle until the watch has seen that too.
// Runs the window's events for `ms` milliseconds.
void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_Follow(benchmark::State& state) {
  Window& win = TheWindow();
  char name[] = "/tmp/tarvel-follow-XXXXXX";
  if (!::mkdtemp(name)) {
    state.SkipWithError("cannot make a folder");
    return;
  }
  const std::string folder = name, source = folder + ".bmp", copy = folder + "/copied.bmp";
  std::ofstream(source) << "BM";
  win.Open(folder);
  // The window's own event loop runs meanwhile, as it does for a user.
  const auto until = [&](int count) {
    QEventLoop loop;
    bool late = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (win.w.File1.ListCount() == count) loop.quit();
    });
    look.start(1);
    QTimer::singleShot(10000, &loop, [&] {
      late = true;
      loop.quit();
    });
    loop.exec();
    if (late) throw std::runtime_error("the picture list did not follow the folder");
  };
  RunEvents(300);  // the watch has begun
  Paired(
      state, "follow/copied in", "about a second",
      [&] {
        const double t = Time([&] {
          RunProcess({"/bin/cp", source, copy});
          until(1);
        });
        ::unlink(copy.c_str());
        until(0);
        RunEvents(300);
        return t;
      },
      [] { return 1.0; });
  win.Open(bench::EmptyFolder());
  ::unlink(source.c_str());
  ::rmdir(folder.c_str());
}

// The whole window painted with the 24-megapixel photo picked: the
// preview paints its own small copy and the source box only the part of the
// photo it shows, so this costs what it costs with any picture.
// The window closed by the window system 0.3 s into the pick of the
// 400-megapixel photo: the time from the close to the end of the run (the
// event loop returns, as it does in the program's main), in a window of its
// own for each round. Against the rest of the same pick left to finish.
constexpr double kCloseAfter = 0.3;

void BM_CloseDuringPick(benchmark::State& state) {
  const std::string folder = bench::Photo400Folder();
  const auto open = [&](mainwin::tarvel& w) {
    w.Show();
    w.Dir1.SetPath(folder);
    Window::Settle();
  };
  Paired(
      state, "close during 400 MP pick", "the rest of the pick",
      [&] {
        mainwin::tarvel w;
        open(w);
        bench::Clock::time_point closed{};
        QTimer::singleShot(0, [&] {
          QTimer::singleShot(int(kCloseAfter * 1000), [&] {
            closed = bench::Clock::now();
            forms::detail::WindowOf(w.Form())->windowHandle()->close();
          });
          w.File1.SetListIndex(0);
        });
        QApplication::exec();
        const double ended = bench::Seconds(closed, bench::Clock::now());
        if (!w.State().ImageName.empty() || closed == bench::Clock::time_point{})
          throw std::runtime_error("the close did not stop the pick");
        return ended;
      },
      [&] {
        mainwin::tarvel w;
        open(w);
        const double pick = Time([&] {
          w.File1.SetListIndex(0);
          QCoreApplication::processEvents();
        });
        if (w.Picture1.ScaleWidth() != float(bench::kPhoto400Side))
          throw std::runtime_error("the pick did not show the picture");
        return pick - kCloseAfter;
      });
}

void BM_Repaint(benchmark::State& state) {
  Window& win = TheWindow();
  if (state.range(0)) {
    win.Open(bench::PhotoFolder());
    win.w.File1.SetListIndex(-1);
    win.Pick(0);
  } else {
    win.w.Picture1.SetPicture(picture::LoadPicture());
    win.w.Image1.SetPicture(picture::LoadPicture());
  }
  QCoreApplication::processEvents();
  std::vector<double> times;
  // Rendered whole into a pixmap, every control painted, whatever the
  // platform thinks is exposed.
  for (auto _ : state)
    times.push_back(Time([&] { benchmark::DoNotOptimize(forms::detail::WindowOf(win.w.Form())->grab()); }));
  win.Check();
  Figure& f = Figures()[state.range(0) ? "repaint/24MP picked" : "repaint/nothing picked"];
  f.ours = Median(times) * 1e3;
  f.rounds = int(times.size());
  f.referenceName = "pick";
}

// ---- peak memory ------------------------------------------------------------

// From the idle window showing the folder, the pick of the first photo, then
// of the second while the first is shown.
int MeasureMemory(bool portrait) {
  Window& win = TheWindow();
  win.Open(portrait ? bench::PortraitFolder() : bench::PhotoFolder());
  const int width = portrait ? bench::kPhotoHeight : bench::kPhotoWidth;
  Window::Settle();
  const long idle = StatusKiB("VmRSS");
  ResetPeak();
  const long resetPeak = StatusKiB("VmHWM");
  win.Pick(0, width);
  Window::Settle();
  const long peak = StatusKiB("VmHWM"), after = StatusKiB("VmRSS");
  ResetPeak();
  win.Pick(1, width);
  Window::Settle();
  const long repick = StatusKiB("VmHWM");
  // Converted and saved: the boxes are cleared; then the next pick.
  const std::string icon = (portrait ? bench::PortraitFolder() : bench::PhotoFolder()) + "/memory.ico";
  ::unlink(icon.c_str());
  win.w.Command1.Press();
  win.w.Text1.SetText("memory.ico");
  win.w.Command3.Press();
  Window::Settle();
  win.Check();
  ::unlink(icon.c_str());
  const long saved = StatusKiB("VmRSS");
  ResetPeak();
  win.Pick(0, width);
  Window::Settle();
  const long afterSave = StatusKiB("VmHWM");
  const double copy = double(bench::kPhotoWidth) * bench::kPhotoHeight * 4 / 1024;  // KiB
  std::printf(
      "{\n  \"idle_kib\": %ld,\n  \"peak_reset_kib\": %ld,\n  \"peak_kib\": %ld,\n  \"after_kib\": %ld,\n"
      "  \"repick_peak_kib\": %ld,\n  \"copy_kib\": %.0f,\n  \"peak_above_idle_in_copies\": %.3f,\n"
      "  \"kept_above_idle_in_copies\": %.3f,\n  \"repick_peak_above_idle_in_copies\": %.3f,\n"
      "  \"saved_kib\": %ld,\n  \"kept_after_save_above_idle_in_copies\": %.3f,\n"
      "  \"pick_after_save_peak_kib\": %ld,\n  \"pick_after_save_above_idle_in_copies\": %.3f\n}\n",
      idle, resetPeak, peak, after, repick, copy, (peak - idle) / copy, (after - idle) / copy,
      (repick - idle) / copy, saved, (saved - idle) / copy, afterSave, (afterSave - idle) / copy);
  return resetPeak > idle * 11 / 10 ? 1 : 0;  // the peak did not reset: the figures mean nothing
}

// ---- the files made to cost ---------------------------------------------------

// Closes each message box the program shows as soon as it shows, as a user
// closes it: Enter, sent to the box's window as the window system sends a
// key, which presses its default button. Keeps what the last box said and
// how long the boxes stayed open.
class BoxCloser : public QObject {
 public:
  std::string message;
  double openSeconds = 0;
  bool stuck = false;  // a box that Enter did not close (then closed here)

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(object);
    if (!box || event->type() != QEvent::Show) return false;
    message = box->text().toStdString();
    const auto shown = bench::Clock::now();
    QTimer::singleShot(0, box, [this, box = QPointer<QMessageBox>(box), shown] {
      QTest::keyClick(box->windowHandle(), Qt::Key_Return);
      if (box && box->isVisible()) {
        stuck = true;
        box->reject();
      }
      openSeconds += bench::Seconds(shown, bench::Clock::now());
    });
    return false;
  }
};

// What a pick of any file may cost: the window idle again within 2 s of the
// click, and at most 256 MiB more memory than the idle window held.
constexpr double kCostlyBusy = 2.0;
constexpr long kCostlyPeakKiB = 256 * 1024;

// The pick of the file of `which` in a window of its own: the window opened
// on the file's folder and left to settle idle, the peak memory reset, then
// a click on the file's row in the picture list and the window's events
// until the process's CPU time stops growing.
int MeasureCostly(const bench::CostlyCase& which) {
  const std::string folder = which.folder();
  mainwin::tarvel w;
  w.Show();
  w.Dir1.SetPath(folder);
  bench::Idle(RunEvents);
  int row = -1;
  for (int i = 0; i < w.File1.ListCount(); ++i)
    if (w.File1.List(i) == which.file) row = i;
  if (row < 0) {
    std::fprintf(stderr, "the picture list does not show %s\n", which.file);
    return 2;
  }
  BoxCloser boxes;
  qApp->installEventFilter(&boxes);
  const long idle = StatusKiB("VmRSS");
  ResetPeak();
  const long resetPeak = StatusKiB("VmHWM");
  const double cpuStart = bench::CpuSeconds();
  const auto start = bench::Clock::now();
  w.File1.SetListIndex(row);
  const double handler = bench::Seconds(start, bench::Clock::now());
  const double busy = bench::Seconds(start, bench::Idle(RunEvents));
  const double cpu = bench::CpuSeconds() - cpuStart;
  const long peak = StatusKiB("VmHWM");
  qApp->removeEventFilter(&boxes);
  const bool shown = !w.Image1.Shown().IsEmpty() && w.State().ImageName == which.file;
  const QJsonObject line{
      {"case", which.name},
      {"busy_ms", busy * 1e3},
      {"cpu_ms", cpu * 1e3},
      {"handler_ms", handler * 1e3},
      {"box_ms", boxes.openSeconds * 1e3},
      {"idle_kib", double(idle)},
      {"peak_kib", double(peak)},
      {"peak_above_idle_mib", double(peak - idle) / 1024},
      {"outcome", shown                   ? "shown"
                  : boxes.message.empty() ? "neither shown nor refused"
                                          : "refused"},
      {"message", QString::fromStdString(boxes.message)},
  };
  std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
  // A peak that did not reset, or a box that Enter left open: the figures mean nothing.
  if (resetPeak > idle * 11 / 10 || boxes.stuck) return 3;
  const bool met = busy <= kCostlyBusy && peak - idle <= kCostlyPeakKiB && (shown || !boxes.message.empty());
  if (!met) std::fprintf(stderr, "%s: the goal is missed\n", which.name);
  return met ? 0 : 1;
}

// ---- the pixels ---------------------------------------------------------------

// The picked photo's pixels against djpeg's decoding of the same file (both
// the library's accurate integer transform with smooth chroma upsampling, so
// they should agree exactly), and a photo cut in half is still refused.
int CheckPixels() {
  const std::string bmp = bench::Root() + "/check.bmp";
  RunProcess({"/usr/bin/djpeg", "-bmp", "-outfile", bmp, Photo('a')});
  const QImage theirs = QImage(QString::fromStdString(bmp)).convertToFormat(QImage::Format_RGB32);
  ::unlink(bmp.c_str());
  const QImage ours = picture::LoadPicture(Photo('a')).Image();
  picture::detail::ForgetLoadedPicture();
  long differing = 0;
  int worst = 0;
  if (ours.size() != theirs.size()) {
    std::printf("{\"same_size\": false}\n");
    return 1;
  }
  for (int y = 0; y < ours.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(theirs.constScanLine(y));
    for (int x = 0; x < ours.width(); ++x) {
      if ((a[x] & 0xFFFFFF) == (b[x] & 0xFFFFFF)) continue;
      ++differing;
      worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                        std::abs(qBlue(a[x]) - qBlue(b[x]))});
    }
  }
  // The same photo cut short, through the same large-picture path.
  const std::string cut = bench::Root() + "/cut.jpg";
  {
    std::ifstream in(Photo('a'), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
  }
  std::string cutError;
  try {
    // What a pick asks of it: a picture this large is decoded then.
    picture::LoadPicture(cut).Preview(QSize(167, 119));
  } catch (const core::Error& e) {
    cutError = e.Cause();
  }
  ::unlink(cut.c_str());
  const bool refused = cutError.find("途中で切れて") != std::string::npos;
  std::printf(
      "{\n  \"pixels\": %lld,\n  \"differing_pixels\": %ld,\n  \"largest_difference\": %d,\n"
      "  \"cut_file_refused\": %s\n}\n",
      static_cast<long long>(ours.width()) * ours.height(), differing, worst, refused ? "true" : "false");
  return differing == 0 && refused ? 0 : 1;
}

// The preview the box shows of the picked photo against the one a whole
// decode gives (the whole picture smoothed down to the box), per channel in
// 1/255: the mean and the worst difference.
int ComparePreview() {
  Window& win = TheWindow();
  win.Open(bench::PhotoFolder());
  win.Pick(0);
  const QImage shown = win.w.Image1.Shown().Image().convertToFormat(QImage::Format_RGB32);
  const QImage whole = picture::LoadPicture(Photo('a')).Image();
  picture::detail::ForgetLoadedPicture();
  const QImage today = forms::detail::StretchTo(whole, shown.size()).convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb a = shown.pixel(x, y), b = today.pixel(x, y);
      for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
        sum += std::abs(d);
        worst = std::max(worst, std::abs(d));
      }
    }
  std::printf(
      "{\n  \"width\": %d,\n  \"height\": %d,\n  \"mean_difference\": %.3f,\n  \"worst_difference\": %d\n}\n",
      shown.width(), shown.height(), sum / (3.0 * shown.width() * shown.height()), worst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
  const std::string summary = bench::TakeSummaryArgument(argc, argv);
  const bool memory = argc > 1 && std::strncmp(argv[1], "--memory", 8) == 0;
  const bool portrait = memory && std::strcmp(argv[1], "--memory=portrait") == 0;
  const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  const bool preview = argc > 1 && std::strcmp(argv[1], "--preview") == 0;
  const bench::CostlyCase* costly = nullptr;
  if (argc > 1 && std::strncmp(argv[1], "--costly=", 9) == 0) {
    costly = bench::FindCostlyCase(argv[1] + 9);
    if (!costly) {
      std::fprintf(stderr, "no such case: %s\n", argv[1] + 9);
      return 2;
    }
    costly->folder();
  }
  // The fixtures first, so that making them is never timed; the working
  // folder at start is an empty one.
  bench::PhotoFolder();
  bench::PortraitFolder();
  if (!memory && !check && !preview && !costly) {
    bench::Photo100Folder();
    bench::Photo400Folder();
    bench::ManyFilesFolder();
    bench::ManyFoldersFolder();
  }
  if (::chdir(bench::EmptyFolder().c_str()) != 0) return 2;

  QApplication app(argc, argv);
  forms::InitToolkit();
  if (memory) return MeasureMemory(portrait);
  if (costly) return MeasureCostly(*costly);
  if (check) return CheckPixels();
  if (preview) return ComparePreview();

  benchmark::Initialize(&argc, argv);
  const int rounds = bench::Rounds(11);
  auto paired = [&](const char* name, auto run) {
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(rounds);
  };
  paired("pick/24MP", BM_Pick);
  paired("pick/24MP portrait", BM_PickPortrait);
  paired("decode/24MP", BM_Decode);
  paired("road/24MP", BM_Road);
  const std::string p24 = bench::PhotoFolder(), p100 = bench::Photo100Folder();
  const int w24 = bench::kPhotoWidth, w100 = bench::kPhoto100Width;
  auto against = [&](const char* name, auto run, int most) {
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(std::min(rounds, most));
  };
  against(
      "pick/24MP, ImageMagick",
      [=](benchmark::State& st) {
        PickAgainst(st, "pick, ImageMagick", p24, w24, "convert bmp", ImageMagickDecode);
      },
      rounds);
  against(
      "road/24MP, djpeg",
      [=](benchmark::State& st) { RoadAgainst(st, "road, djpeg", p24, w24, "djpeg", Djpeg); }, rounds);
  // The 100-megapixel photo's references take seconds a round.
  against(
      "pick/100MP", [=](benchmark::State& st) { PickAgainst(st, "pick 100 MP", p100, w100, "djpeg", Djpeg); },
      7);
  against(
      "pick/100MP, ImageMagick",
      [=](benchmark::State& st) {
        PickAgainst(st, "pick 100 MP, ImageMagick", p100, w100, "convert bmp", ImageMagickDecode);
      },
      7);
  against(
      "road/100MP",
      [=](benchmark::State& st) {
        RoadAgainst(st, "road 100 MP", p100, w100, "convert -sample", ImageMagickIcon);
      },
      7);
  against(
      "road/100MP, djpeg",
      [=](benchmark::State& st) { RoadAgainst(st, "road 100 MP, djpeg", p100, w100, "djpeg", Djpeg); }, 7);
  for (auto [w, h] :
       {std::pair{0, 0}, {1, 1}, {29, 29}, {30, 30}, {640, 480}, {40000, 3}, {3, 40000}, {4000, 4000}})
    benchmark::RegisterBenchmark("convert", BM_Convert)
        ->Args({w, h})
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
  for (int picked : {0, 1})
    benchmark::RegisterBenchmark("repaint", BM_Repaint)
        ->Arg(picked)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
  paired("picture list/100000 files", [](benchmark::State& s) {
    BM_Folder(s, "picture list/100000 files", bench::ManyFilesFolder, FolderStep::PictureList);
  });
  paired("folder list/10000 folders", [](benchmark::State& s) {
    BM_Folder(s, "folder list/10000 folders", bench::ManyFoldersFolder, FolderStep::FolderList);
  });
  paired("open folder/100000 files", [](benchmark::State& s) {
    BM_Folder(s, "open folder/100000 files", bench::ManyFilesFolder, FolderStep::Open);
  });
  paired("open folder/10000 folders", [](benchmark::State& s) {
    BM_Folder(s, "open folder/10000 folders", bench::ManyFoldersFolder, FolderStep::Open);
  });
  paired("follow/copied in", BM_Follow);
  // Last: its windows, each the main window in turn, end the run they close.
  against("close/400MP pick", BM_CloseDuringPick, 7);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The conversions against the pick.
  const auto pick = Figures().find("pick");
  for (auto& [name, f] : Figures())
    if (f.referenceName == "pick" && pick != Figures().end()) {
      f.reference = pick->second.ours;
      f.ratio = f.ours / f.reference;
    }
  bench::PrintFigures();
  if (!summary.empty()) bench::WriteFigures(summary);
  return 0;
}
