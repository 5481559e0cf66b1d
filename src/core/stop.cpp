#include "core/stop.h"

namespace core {

namespace {
thread_local const std::atomic<bool>* request = nullptr;
}  // namespace

StopOn::StopOn(const std::atomic<bool>* stop) : before_(request) { request = stop; }
StopOn::~StopOn() { request = before_; }

const std::atomic<bool>* StopRequest() { return request; }

bool StopRequested() { return request && request->load(std::memory_order_relaxed); }

void ThrowIfStopped() {
  if (StopRequested()) throw Stopped();
}

}  // namespace core
