// Start-up: the real program against Qt programs built with the same flags,
// each timed from its start to its first painted window on an X server.
//
// All are watched the same way from outside, as the program has no option
// to stop by itself: the root window is painted black, its new top-level
// windows are watched for being mapped, and a mapped window counts as shown
// once the middle of it is no longer black (Qt windows have no background of
// their own, so until the program paints, the black root shows through).
// Then the process is killed.
//
// References: the fair baseline (bench_fair_window, a plain Qt program with
// the program's widgets, fonts, texts, icons and menu), both started in the
// same empty folder; the program started in a folder of 100,000 files
// against that baseline plus one `ls -f` of the folder; and, for scale, the
// bare empty window (bench_minimal_window).
//
//   DISPLAY=:N build/bench/startup/bench_startup     on an X server of its own
//   (bench/compare starts one, Xvfb -displayfd, and runs it there)
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>

#include "fixtures.h"
#include "paired.h"

namespace {

class Screen {
 public:
  Screen() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) throw std::runtime_error("no X server (run under xvfb-run)");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const std::uint32_t black = 0;
    xcb_change_window_attributes(connection_, root_, XCB_CW_BACK_PIXEL, &black);
    xcb_clear_area(connection_, 0, root_, 0, 0, 0, 0);
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
    xcb_aux_sync();
  }
  ~Screen() { xcb_disconnect(connection_); }

  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) std::free(e);
  }

  // Waits for a top-level window created since the last Drain to be mapped.
  xcb_window_t WaitForMap(double timeout) {
    std::set<xcb_window_t> created;
    const auto until = bench::Clock::now() + std::chrono::duration<double>(timeout);
    for (;;) {
      xcb_generic_event_t* e = xcb_poll_for_event(connection_);
      if (!e) {
        if (xcb_connection_has_error(connection_)) throw std::runtime_error("lost the X server");
        if (bench::Clock::now() > until) throw std::runtime_error("no window was shown");
        pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&p, 1, 10);
        continue;
      }
      const int type = e->response_type & 0x7F;
      xcb_window_t shown = XCB_NONE;
      if (type == XCB_CREATE_NOTIFY) {
        created.insert(reinterpret_cast<xcb_create_notify_event_t*>(e)->window);
      } else if (type == XCB_MAP_NOTIFY) {
        auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
        if (!map->override_redirect && created.count(map->window)) shown = map->window;
      }
      std::free(e);
      if (shown != XCB_NONE) return shown;
    }
  }

  // Whether anything but black shows in the middle of the window.
  bool Painted(xcb_window_t window) {
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (!g) return false;
    const int x = g->width / 2 - 4, y = g->height / 2 - 4;
    std::free(g);
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x),
                                          std::int16_t(y), 8, 8, ~0u),
                            nullptr);
    if (!image) return false;
    const std::uint8_t* data = xcb_get_image_data(image);
    bool painted = false;
    for (int i = 0, n = xcb_get_image_data_length(image); i < n && !painted; ++i) painted = data[i] != 0;
    std::free(image);
    return painted;
  }

 private:
  void xcb_aux_sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
};

// What one start-up took: to the window mapped, and to its first paint.
struct Startup {
  double mapped, painted;
};

Startup Start(Screen& screen, const char* program) {
  screen.Drain();
  const auto start = bench::Clock::now();
  const pid_t pid = bench::Spawn({program});
  Startup s{};
  try {
    const xcb_window_t window = screen.WaitForMap(20);
    s.mapped = bench::Seconds(start, bench::Clock::now());
    while (!screen.Painted(window)) {
      if (bench::Seconds(start, bench::Clock::now()) > 20)
        throw std::runtime_error("the window was never painted");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    s.painted = bench::Seconds(start, bench::Clock::now());
  } catch (...) {
    ::kill(pid, SIGKILL);
    bench::Wait(pid);
    throw;
  }
  ::kill(pid, SIGKILL);
  bench::Wait(pid);
  return s;
}

Screen* screen = nullptr;

// One start-up of `program` in `folder` (the working folder it starts in).
Startup StartIn(const std::string& folder, const char* program) {
  char previous[4096];
  if (!::getcwd(previous, sizeof previous) || ::chdir(folder.c_str()) != 0)
    throw std::runtime_error("cannot enter " + folder);
  try {
    const Startup s = Start(*screen, program);
    if (::chdir(previous) != 0) throw std::runtime_error("cannot go back to " + std::string(previous));
    return s;
  } catch (...) {
    if (::chdir(previous) != 0) std::perror(previous);
    throw;
  }
}

// The program started in `folder` against `reference` started in the empty
// folder, plus, when `listed` is given, one `ls -f` of it: what reading that
// folder once costs on its own. To the first paint; the time to the window
// being mapped is kept beside it.
void BM_Startup(benchmark::State& state, const std::string& name, const std::string& folder,
                const char* reference, const std::string& referenceName, const std::string& listed) {
  std::vector<double> mappedOurs, mappedTheirs;
  bench::Paired(
      state, name + " to first painted window", referenceName,
      [&] {
        const Startup s = StartIn(folder, TARVEL_PROGRAM);
        mappedOurs.push_back(s.mapped);
        return s.painted;
      },
      [&] {
        const Startup s = StartIn(bench::EmptyFolder(), reference);
        const double ls = listed.empty() ? 0 : bench::RunProcess({"/bin/ls", "-f", listed});
        mappedTheirs.push_back(s.mapped + ls);
        return s.painted + ls;
      });
  // The first of each is the warm-up round.
  if (mappedOurs.size() < 2 || mappedOurs.size() != mappedTheirs.size()) return;
  std::vector<double> ratios;
  for (std::size_t i = 1; i < mappedOurs.size(); ++i) ratios.push_back(mappedOurs[i] / mappedTheirs[i]);
  bench::Figure& f = bench::Figures()[name + " to window mapped"];
  f.ours = bench::Median({mappedOurs.begin() + 1, mappedOurs.end()}) * 1e3;
  f.reference = bench::Median({mappedTheirs.begin() + 1, mappedTheirs.end()}) * 1e3;
  f.ratio = bench::Median(ratios);
  f.referenceName = referenceName;
  f.rounds = int(ratios.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string summary = bench::TakeSummaryArgument(argc, argv);
  benchmark::Initialize(&argc, argv);
  try {
    screen = new Screen;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_startup: %s\n", e.what());
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 1);
  const int rounds = bench::Rounds(15);
  const std::string empty = bench::EmptyFolder(), many = bench::ManyFilesFolder();
  auto add = [&](const char* title, const std::string& name, const std::string& folder, const char* reference,
                 const std::string& referenceName, const std::string& listed) {
    benchmark::RegisterBenchmark(title, BM_Startup, name, folder, reference, referenceName, listed)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(rounds);
  };
  add("start-up/fair baseline", "start-up", empty, FAIR_PROGRAM, "fair baseline", "");
  add("start-up/in 100000 files", "start-up in 100000 files", many, FAIR_PROGRAM, "fair baseline + ls -f",
      many);
  add("start-up/empty window", "start-up (bare)", empty, MINIMAL_PROGRAM, "empty Qt window", "");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::PrintFigures();
  if (!summary.empty()) bench::WriteFigures(summary);
  return 0;
}
