#pragma once
// Timing ours beside a reference in one run: rounds of one each, the order
// alternating, reporting the medians and the median of the per-round ratios.
// Shared by the benchmark drivers; header only.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

template <class F>
double Time(F&& f) {
  const auto start = Clock::now();
  f();
  return Seconds(start, Clock::now());
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Starts a program with its output thrown away; returns its process id.
inline pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));
  return pid;
}

inline int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs a program to its end; the wall time from start to exit. A program
// that fails ends the benchmark with its name.
inline double RunProcess(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const int status = Wait(Spawn(args));
  const double elapsed = Seconds(start, Clock::now());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return elapsed;
}

// One benchmark's figures, in milliseconds.
struct Figure {
  double ours = 0, reference = 0, ratio = 0;
  double lowestRatio = 0, highestRatio = 0;  // the range of the per-round ratios
  std::string referenceName;
  int rounds = 0;
};

inline std::map<std::string, Figure>& Figures() {
  static std::map<std::string, Figure> figures;
  return figures;
}

// Rounds per paired benchmark: TARVEL_BENCH_ROUNDS, or the fallback.
inline int Rounds(int fallback) {
  const char* text = std::getenv("TARVEL_BENCH_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

// One warm-up of each, then one round per benchmark iteration: ours and the
// reference one after the other, the order alternating. The benchmark's own
// time is ours; the counters hold both medians and the median ratio.
inline void Paired(benchmark::State& state, const std::string& name, const std::string& referenceName,
                   const std::function<double()>& ours, const std::function<double()>& reference) {
  try {
    ours();
    reference();
    std::vector<double> a, b, ratios;
    for (auto _ : state) {
      double x, y;
      if (a.size() % 2 == 0) {
        x = ours();
        y = reference();
      } else {
        y = reference();
        x = ours();
      }
      state.SetIterationTime(x);
      a.push_back(x);
      b.push_back(y);
      ratios.push_back(x / y);
    }
    Figure f{Median(a) * 1e3,
             Median(b) * 1e3,
             Median(ratios),
             *std::min_element(ratios.begin(), ratios.end()),
             *std::max_element(ratios.begin(), ratios.end()),
             referenceName,
             int(a.size())};
    state.counters["ours_ms"] = f.ours;
    state.counters["ref_ms"] = f.reference;
    state.counters["ratio"] = f.ratio;
    Figures()[name] = f;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// The figures as a table, and as JSON for bench/compare.
inline void PrintFigures() {
  std::printf("\n%-34s %11s %11s %8s %17s  %s\n", "median (ms)", "ours", "reference", "ratio", "range",
              "reference");
  for (const auto& [name, f] : Figures())
    std::printf("%-34s %11.3f %11.3f %8.4f %8.4f–%-8.4f  %s\n", name.c_str(), f.ours, f.reference, f.ratio,
                f.lowestRatio, f.highestRatio, f.referenceName.c_str());
}

inline void WriteFigures(const std::string& path) {
  std::ofstream out(path);
  out << "{\n";
  bool first = true;
  for (const auto& [name, f] : Figures()) {
    out << (first ? "" : ",\n") << "  \"" << name << "\": {\"ours_ms\": " << f.ours
        << ", \"ref_ms\": " << f.reference << ", \"ratio\": " << f.ratio
        << ", \"ratio_min\": " << f.lowestRatio << ", \"ratio_max\": " << f.highestRatio
        << ", \"reference\": \"" << f.referenceName << "\", \"rounds\": " << f.rounds << "}";
    first = false;
  }
  out << "\n}\n";
}

// Takes `--summary=FILE` out of the arguments (bench/compare reads it).
inline std::string TakeSummaryArgument(int& argc, char** argv) {
  std::string path;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--summary=", 10) == 0)
      path = argv[i] + 10;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return path;
}

}  // namespace bench
