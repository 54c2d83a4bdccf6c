#include "host/ports/ports.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "host/vga/vga.h"

namespace recomp {
namespace {

constexpr i64 frame_ns = 16667000;        // one 60 Hz frame
constexpr i64 retrace_from_ns = 15867000;  // its last 800 us are the vertical retrace
constexpr i64 line_ns = 31778;             // one line
constexpr i64 blank_from_ns = 25778;       // its end is the horizontal blank

// Input status register 1: 9 in the vertical retrace, 1 in a line's blank;
// in the display period the reader sleeps until the line's blank begins and
// reads 0, so a game that polls for the retrace doesn't spin.
u8 input_status(MachineState& m) {
  const i64 t = std::chrono::nanoseconds(pc_host_services.now() - m.machine_start).count();
  const i64 in_frame = t % frame_ns;
  if (in_frame >= retrace_from_ns) return 9;
  const i64 in_line = in_frame % line_ns;
  if (in_line >= blank_from_ns) return 1;
  const auto before = pc_host_services.now();
  pc_host_services.sleep(std::chrono::nanoseconds(blank_from_ns - in_line));
  m.retrace_wait_seconds += std::chrono::duration<double>(pc_host_services.now() - before).count();
  return 0;
}

}  // namespace

u32 read_port(CpuState& c, u16 port, unsigned width) {
  if (const auto value = pc_port_read(c, port)) return *value;
  if (const auto value = vga_port_read(c, port)) return *value;
  if (port == 0x3DA) return input_status(*c.machine);
  report_unserved_port(port, "read");
  return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

void report_unserved_port(u16 port, std::string_view direction) {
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

}  // namespace recomp
