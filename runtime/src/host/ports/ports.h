// I/O port dispatch of the emulated PC.
#pragma once

#include <string_view>

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

struct CpuState;

// The value of an IN instruction; a port nobody emulates gives the port
// warning with "read" and all ones of the width.
u32 dispatch_port_read(CpuState& c, u16 port, unsigned width);

// An OUT for the PIT, the interrupt controller or the keyboard controller;
// returns whether the port was one of theirs.
bool write_pc_device_port(CpuState& c, u16 port, u32 value);

// Appends a key press or release to the emulated keyboard controller's
// queue, due now or at `due`. Bit 7 of the scan code marks an extended key,
// whose 0xE0 entry goes first.
void queue_keyboard_scan_code(CpuState& c, u8 scan_code, bool pressed);
void queue_keyboard_scan_code_at(CpuState& c, u8 scan_code, bool pressed, MonotonicClock::time_point due);

// Prints "port 0x<port> was <direction>, and the runtime has nothing there"
// on standard output, once per port and direction for the whole run.
void warn_unhandled_port(u16 port, std::string_view direction);

}  // namespace recomp
