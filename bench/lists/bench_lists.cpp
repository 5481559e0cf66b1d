// The lists over large folders: FileList::SetPath and FolderList::SetPath,
// each followed by the layout and painting the window does before it answers
// again, against reading the same folder's names with readdir (what `ls -f`
// does). The fixture folders are made once under $TMPDIR (or /tmp) and kept.
//
//   build/bench/lists/bench_lists            all, with the ratios at the end
//   build/bench/lists/bench_lists --benchmark_filter=FileList
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "fixtures.h"
#include "forms/app.h"
#include "forms/dispatch.h"
#include "forms/drivelist.h"
#include "forms/filelist.h"
#include "forms/folderlist.h"
#include "forms/form.h"

namespace {

std::string AllPictures() { return bench::AllPicturesFolder(); }
std::string MostlyOthers() { return bench::ManyFilesFolder(); }
std::string ManyFolders() { return bench::ManyFoldersFolder(); }

// What `ls -f` does: read every name, in the order the file system gives them.
void Readdir(benchmark::State& state, const std::string& folder) {
  // Opening and closing the folder is part of each timed round, as a list has to do the whole job
  // again too.
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      state.SkipWithError("cannot open the fixture");
      return;
    }
    // Summing the lengths makes the loop touch every name, not just step over the entries. The
    // count includes ".", ".." and the marker, so 20,000 pictures give 20,003 names.
    std::size_t names = 0, bytes = 0;
    while (dirent* d = ::readdir(dir)) {
      ++names;
      bytes += std::strlen(d->d_name);
    }
    ::closedir(dir);
    // Without these the compiler could drop the counting, since nothing else uses the results.
    benchmark::DoNotOptimize(names);
    benchmark::DoNotOptimize(bytes);
  }
}

// The form is static, so the returned reference stays valid for the whole run. main looks the two
// controls up by the names given here, and the file list's pattern decides how many files it
// should show: "*.jpg" leaves out the fixture's ".jpeg" and ".JPG.bak" names.
const forms::FormDesc& BenchForm() {
  static const forms::FormDesc form{
      .name = "bench",
      .caption = "bench",
      .clientWidth = 6165,
      .clientHeight = 5400,
      .clientLeft = 0,
      .clientTop = 0,
      .backColor = 0xC0C0C0,
      .controls =
          {
              {.kind = forms::Kind::FileList,
               .name = "File1",
               .left = 2760,
               .top = 480,
               .width = 3255,
               .height = 1710,
               .tabIndex = 1,
               .pattern = "*.bmp;*.wmf;*.gif;*.jpg"},
              {.kind = forms::Kind::FolderList,
               .name = "Dir1",
               .left = 120,
               .top = 480,
               .width = 2535,
               .height = 1770,
               .tabIndex = 0},
          },
      .menu = {},
  };
  return form;
}

// SetPath and then the events it leaves (the view's layout, the repaint).
// Each SetPath is an event of its own, as a user's is: the folder's reading
// kept from the round before is dropped when it begins, so each round reads
// the folder.
template <class List>
void SetPath(benchmark::State& state, List& list, const std::string& folder, int expected) {
  for (auto _ : state) {
    forms::Raise([&] { list.SetPath(folder); });
    QCoreApplication::processEvents();
  }
  if (expected >= 0 && list.ListCount() != expected)
    state.SkipWithError("the list shows the wrong number of files");
}

void FolderSetPath(benchmark::State& state, forms::FolderList& list, const std::string& folder) {
  for (auto _ : state) {
    forms::Raise([&] { list.SetPath(folder); });
    QCoreApplication::processEvents();
  }
  if (list.Entries().size() < 10000) state.SkipWithError("the list shows too few folders");
}

// Prints each benchmark's median beside the median of reading the same
// folder with readdir.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  // Prints the runs as usual, then keeps only the median that the library works out over the
  // repetitions. The key is the name as registered, without the suffixes the console adds for
  // repetitions and real time, so PrintRatios can look it up directly.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
  }

  void PrintRatios(const std::vector<std::pair<std::string, std::string>>& pairs) const {
    std::printf("\n%-28s %12s %12s %8s\n", "median (ms)", "list", "readdir", "ratio");
    for (const auto& [list, reference] : pairs) {
      const auto a = medians_.find(list), b = medians_.find(reference);
      // A benchmark left out by --benchmark_filter has no median, so its pair is skipped.
      if (a == medians_.end() || b == medians_.end()) continue;
      std::printf("%-28s %12.3f %12.3f %8.1f\n", list.c_str(), a->second, b->second, a->second / b->second);
    }
  }

 private:
  // Median real time by registered name, in the benchmark's own unit, here milliseconds.
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before QApplication is made, which picks the platform then. A value already in
  // the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt takes its own options out of argc and argv first, and the benchmark library then parses
  // what is left.
  QApplication app(argc, argv);
  forms::InitToolkit();
  benchmark::Initialize(&argc, argv);

  // Made before anything is timed, as the first run creates well over 100,000 entries.
  const std::string pictures = AllPictures(), mixed = MostlyOthers(), folders = ManyFolders();
  forms::Form form(BenchForm());
  // Qt sends no paint events to hidden widgets, so without this the repaint would be missing from
  // the figures.
  form.Show();
  forms::FileList& files = form.Files("File1");
  forms::FolderList& dirs = form.Folders("Dir1");

  auto add = [](const char* name, auto run) {
    // The repetitions are what produce the median that RatioReporter collects. Real time is used
    // so that waiting for the disk counts as well as processor time.
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
  };
  // The lambdas hold references to main's locals, which is sound because the benchmarks run before
  // main returns. Each readdir case comes ahead of its list, so when both run, the folder has been
  // read before the list is timed.
  add("readdir/20000 pictures", [&](benchmark::State& s) { Readdir(s, pictures); });
  add("FileList/20000 pictures", [&](benchmark::State& s) { SetPath(s, files, pictures, 20000); });
  add("readdir/100000 files", [&](benchmark::State& s) { Readdir(s, mixed); });
  // One name in ten of this fixture matches the pattern, hence 10,000 of 100,000.
  add("FileList/100000 files", [&](benchmark::State& s) { SetPath(s, files, mixed, 10000); });
  add("readdir/10000 folders", [&](benchmark::State& s) { Readdir(s, folders); });
  add("FolderList/10000 folders", [&](benchmark::State& s) { FolderSetPath(s, dirs, folders); });

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These names must match the registered ones exactly, or the pair is left out without a message.
  reporter.PrintRatios({{"FileList/20000 pictures", "readdir/20000 pictures"},
                        {"FileList/100000 files", "readdir/100000 files"},
                        {"FolderList/10000 folders", "readdir/10000 folders"}});
  benchmark::Shutdown();
  return 0;
}
