#include "host/ports/ports.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "base/panic.h"

namespace recomp {

// No PC device is emulated yet: every port is one nobody has.
u32 dispatch_port_read(CpuState&, u16 port, unsigned width) {
  warn_unhandled_port(port, "read");
  return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

bool write_pc_device_port(CpuState&, u16, u32) { return false; }

void warn_unhandled_port(u16 port, std::string_view direction) {
  static std::mutex lock;
  static std::set<std::pair<u16, bool>> seen;
  const bool read = direction == "read";
  {
    std::lock_guard guard(lock);
    if (!seen.insert({port, read}).second) return;
  }
  std::printf("port 0x%x was %.*s, and the runtime has nothing there\n", port,
              static_cast<int>(direction.size()), direction.data());
  std::fflush(stdout);
}

// The keyboard controller isn't emulated yet.
void queue_keyboard_scan_code(CpuState&, u8, bool) {
  panic("the runtime doesn't have the DOS machine's keyboard controller yet");
}

void queue_keyboard_scan_code_at(CpuState&, u8, bool, MonotonicClock::time_point) {
  panic("the runtime doesn't have the DOS machine's keyboard controller yet");
}

}  // namespace recomp
