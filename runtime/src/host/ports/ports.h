// The I/O ports of the emulated PC: each IN is offered to the PC devices
// (interrupt controller, timer, keyboard controller), then to the VGA
// registers, then to the VGA's input status register, whose vertical and
// horizontal retrace follow the host clock. OUTs take the same road (the
// execution core's `write_io_port`). Ports that no device serves are reported
// once per port and direction.
#pragma once

#include <string_view>

#include "cpu/types.h"
#include "host/pc/pc_devices.h"

namespace recomp {

struct CpuState;

// The value of an IN of `width` bytes (1, 2 or 4); a port nobody serves
// answers all ones of the width.
u32 read_port(CpuState& c, u16 port, unsigned width);

// Prints "port 0x<port> was <direction>, and the runtime has nothing there"
// on standard output, once per port and direction for the whole run.
void report_unserved_port(u16 port, std::string_view direction);

}  // namespace recomp
