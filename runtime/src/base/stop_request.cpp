#include "base/stop_request.h"

#include <atomic>

namespace recomp {
namespace {

std::atomic<int> requested{0};

}  // namespace

void request_stop(int signal) {
  int none = 0;
  requested.compare_exchange_strong(none, signal);
}

int requested_stop_signal() { return requested.load(std::memory_order_relaxed); }

}  // namespace recomp
