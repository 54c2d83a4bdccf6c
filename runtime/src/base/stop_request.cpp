#include "base/stop_request.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace recomp {
namespace {

// Sequentially consistent, both: work that takes a hold and then finds no
// stop asked for is seen holding by a watcher that asks for one and then
// looks at the holds.
std::atomic<int> requested{0};
std::atomic<int> holds{0};

}  // namespace

void request_stop(int signal) {
  int none = 0;
  requested.compare_exchange_strong(none, signal);
}

int requested_stop_signal() { return requested.load(); }

void begin_stop_hold() { holds.fetch_add(1); }

void end_stop_hold() { holds.fetch_sub(1); }

bool stop_held() { return holds.load() > 0; }

void end_for_stop(int signal) {
  if (ftrylockfile(stdout) == 0) {
    std::fflush(stdout);
    funlockfile(stdout);
  }
  std::_Exit(128 + signal);
}

}  // namespace recomp
