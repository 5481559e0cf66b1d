#pragma once
// How long a pick keeps the process busy: until its CPU time, every
// thread's, stops growing. A pick may leave work running after its call has
// returned or thrown (a decode on a thread of its own, a window's paints).

#include <time.h>

#include <functional>

#include "paired.h"

namespace bench {

// The process's CPU time so far, every thread's, in seconds.
inline double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Waits, `wait(100)` milliseconds at a time, until the process's CPU time
// stops growing (no more than 20 ms of it in 100 ms), and returns when it
// last grew, or now when it had stopped already. `wait` sleeps, or runs an
// event loop where the work is a window's.
inline Clock::time_point Idle(const std::function<void(int ms)>& wait) {
  auto last = Clock::now();
  for (double cpu = CpuSeconds();;) {
    wait(100);
    const double now = CpuSeconds();
    if (now - cpu < 0.02) return last;
    cpu = now;
    last = Clock::now();
  }
}

}  // namespace bench
