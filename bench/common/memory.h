#pragma once
// The process's own memory as the kernel counts it, for the benchmarks that
// measure what a pick holds.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// The figure in KiB of `field` ("VmRSS", "VmHWM") of /proc/self/status, or
// -1 where the system does not give it.
inline long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atol(line.c_str() + n + 1);
  return -1;
}

// Resets the peak (VmHWM) to what the process holds now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench
