// I/O port dispatch of the emulated PC.
#pragma once

#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// The value of an IN instruction; a port nobody emulates gives the port
// warning with "read" and all ones of the width.
u32 dispatch_port_read(CpuState& c, u16 port, unsigned width);

// An OUT for the PIT, the interrupt controller or the keyboard controller;
// returns whether the port was one of theirs.
bool write_pc_device_port(CpuState& c, u16 port, u32 value);

// Prints "port 0x<port> was <direction>, and the runtime has nothing there"
// on standard output, once per port and direction for the whole run.
void warn_unhandled_port(u16 port, std::string_view direction);

}  // namespace recomp
