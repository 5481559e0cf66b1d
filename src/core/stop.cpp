/*
 * Two pointers for each thread name the flags that stop its reads; StopOn objects swap and restore
 * them, so nested ones must end in reverse order.
 */
#include "core/stop.h"

namespace core {

namespace {
thread_local const std::atomic<bool>* request = nullptr;
thread_local const std::atomic<bool>* alsoRequest = nullptr;

// A null pointer counts as not set, so a thread without a StopOn is never stopped.
bool Set(const std::atomic<bool>* flag) { return flag && flag->load(std::memory_order_relaxed); }
}  // namespace

StopOn::StopOn(const std::atomic<bool>* stop, const std::atomic<bool>* also)
    : before_(request), alsoBefore_(alsoRequest) {
  request = stop;
  alsoRequest = also;
}
StopOn::~StopOn() {
  request = before_;
  alsoRequest = alsoBefore_;
}

const std::atomic<bool>* StopRequest() { return request; }

bool StopRequested() { return Set(request) || Set(alsoRequest); }

void ThrowIfStopped() {
  if (StopRequested()) throw Stopped();
}

}  // namespace core
