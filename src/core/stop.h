#pragma once
// Stopping a read from another thread: the window's thread asks, the thread
// reading sees the request at the next block it reads or the next piece of
// work it charges, and leaves by throwing Stopped.

#include <atomic>

namespace core {

// Thrown by a read whose stop was requested. It leaves the handler as an
// error does, but it is no failure: nothing is reported.
struct Stopped {};

// For its lifetime, makes `request` (which outlives it; null for none) the
// stop request of the reads on the thread that made it, and restores the
// one before when it goes. A read that is no longer wanted for a reason of
// its own as well (its result let go) has a second request, `also`: either
// stops it.
class StopOn {
 public:
  explicit StopOn(const std::atomic<bool>* request, const std::atomic<bool>* also = nullptr);
  ~StopOn();
  StopOn(const StopOn&) = delete;
  StopOn& operator=(const StopOn&) = delete;

 private:
  const std::atomic<bool>* before_;
  const std::atomic<bool>* alsoBefore_;
};

// The first stop request of this thread's reads, or null: a thread started
// for a read takes it over with StopOn.
const std::atomic<bool>* StopRequest();

// Whether one of this thread's stop requests is set; ThrowIfStopped throws Stopped
// when it is.
bool StopRequested();
void ThrowIfStopped();

}  // namespace core
