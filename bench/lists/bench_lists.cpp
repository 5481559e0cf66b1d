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

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/app.h"
#include "platform/form.h"
#include "platform/lists.h"

namespace {

std::string FixtureRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel-bench-lists";
}

void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + path);
}

void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make " + path);
  ::close(fd);
}

// Makes a fixture folder once: `fill` writes its entries, and a hidden marker
// written last says the folder is complete, so an interrupted run starts over.
std::string Fixture(const std::string& name, const std::function<void(const std::string&)>& fill) {
  const std::string folder = FixtureRoot() + "/" + name;
  const std::string marker = folder + "/.complete";
  if (::access(marker.c_str(), F_OK) == 0) return folder;
  MakeFolder(FixtureRoot());
  MakeFolder(folder);
  std::fprintf(stderr, "making %s ...\n", folder.c_str());
  fill(folder);
  Touch(marker);
  return folder;
}

std::string Numbered(const char* format, int n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// Camera names in several cases and all four picture kinds.
const char* const kPictureFormats[] = {"IMG_%05d.JPG", "img_%05d.jpg", "scan%05d.bmp", "Anim%05d.gif",
                                       "clip%05d.wmf"};

std::string AllPictures() {
  return Fixture("pictures-20000", [](const std::string& folder) {
    for (int i = 0; i < 20000; ++i) Touch(folder + "/" + Numbered(kPictureFormats[i % 5], i));
  });
}

std::string MostlyOthers() {
  return Fixture("files-100000", [](const std::string& folder) {
    const char* const others[] = {"DSC%05d.RAW", "notes%05d.txt", "IMG_%05d.xmp", "data%05d.bin", "page%05d.html",
                                  "log%05d", "%05d.jpeg", "song%05d.mp3", "IMG_%05d.JPG.bak"};
    for (int i = 0; i < 100000; ++i) {
      const char* format = i % 10 == 0 ? kPictureFormats[(i / 10) % 5] : others[i % 10 - 1];
      Touch(folder + "/" + Numbered(format, i));
    }
  });
}

std::string ManyFolders() {
  return Fixture("folders-10000", [](const std::string& folder) {
    for (int i = 0; i < 10000; ++i) MakeFolder(folder + "/" + Numbered(i % 2 ? "Album %05d" : "album-%05d", i));
  });
}

// What `ls -f` does: read every name, in the order the file system gives them.
void Readdir(benchmark::State& state, const std::string& folder) {
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      state.SkipWithError("cannot open the fixture");
      return;
    }
    std::size_t names = 0, bytes = 0;
    while (dirent* d = ::readdir(dir)) {
      ++names;
      bytes += std::strlen(d->d_name);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(names);
    benchmark::DoNotOptimize(bytes);
  }
}

const platform::FormDesc& BenchForm() {
  static const platform::FormDesc form{
      .name = "bench",
      .caption = "bench",
      .clientWidth = 6165,
      .clientHeight = 5400,
      .clientLeft = 0,
      .clientTop = 0,
      .backColor = 0xC0C0C0,
      .controls =
          {
              {.kind = platform::Kind::FileList, .name = "File1", .left = 2760, .top = 480, .width = 3255,
               .height = 1710, .tabIndex = 1, .pattern = "*.bmp;*.wmf;*.gif;*.jpg"},
              {.kind = platform::Kind::FolderList, .name = "Dir1", .left = 120, .top = 480, .width = 2535,
               .height = 1770, .tabIndex = 0},
          },
      .menu = {},
  };
  return form;
}

// SetPath and then the events it leaves (the view's layout, the repaint).
template <class List>
void SetPath(benchmark::State& state, List& list, const std::string& folder, int expected) {
  for (auto _ : state) {
    list.SetPath(folder);
    QCoreApplication::processEvents();
  }
  if (expected >= 0 && list.ListCount() != expected) state.SkipWithError("the list shows the wrong number of files");
}

void FolderSetPath(benchmark::State& state, platform::FolderList& list, const std::string& folder) {
  for (auto _ : state) {
    list.SetPath(folder);
    QCoreApplication::processEvents();
  }
  if (list.Entries().size() < 10000) state.SkipWithError("the list shows too few folders");
}

// Prints each benchmark's median beside the median of reading the same
// folder with readdir.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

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
      if (a == medians_.end() || b == medians_.end()) continue;
      std::printf("%-28s %12.3f %12.3f %8.1f\n", list.c_str(), a->second, b->second, a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::InitToolkit();
  benchmark::Initialize(&argc, argv);

  const std::string pictures = AllPictures(), mixed = MostlyOthers(), folders = ManyFolders();
  platform::Form form(BenchForm());
  form.Show();
  platform::FileList& files = form.Files("File1");
  platform::FolderList& dirs = form.Folders("Dir1");

  auto add = [](const char* name, auto run) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
  };
  add("readdir/20000 pictures", [&](benchmark::State& s) { Readdir(s, pictures); });
  add("FileList/20000 pictures", [&](benchmark::State& s) { SetPath(s, files, pictures, 20000); });
  add("readdir/100000 files", [&](benchmark::State& s) { Readdir(s, mixed); });
  add("FileList/100000 files", [&](benchmark::State& s) { SetPath(s, files, mixed, 10000); });
  add("readdir/10000 folders", [&](benchmark::State& s) { Readdir(s, folders); });
  add("FolderList/10000 folders", [&](benchmark::State& s) { FolderSetPath(s, dirs, folders); });

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{"FileList/20000 pictures", "readdir/20000 pictures"},
                        {"FileList/100000 files", "readdir/100000 files"},
                        {"FolderList/10000 folders", "readdir/10000 folders"}});
  benchmark::Shutdown();
  return 0;
}
