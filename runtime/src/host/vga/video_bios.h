// The video BIOS (int 10h) and its VESA BIOS Extension 2.0: modes 3 and 13h
// and the two 640-wide 256-colour VBE modes with a banked window or a linear
// frame buffer, the DAC blocks, and the physical address of the linear
// buffer.
#pragma once

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// The registers of one video BIOS call; the interrupt dispatch fills it and
// copies EAX, EBX, ECX, EDX and EDI back after a handled call.
struct BiosRegisters {
  u32 eax = 0, ebx = 0, ecx = 0, edx = 0, edi = 0;
  u32 buffer = 0;   // linear guest address of the caller's buffer
  u32 segment = 0;  // the real-mode ES of far pointers; 0 for protected-mode calls
};

// False when the function is not one of the video BIOS's.
bool video_bios_service(CpuState& c, BiosRegisters& r);

// Modes 3 (or 83h), 13h, 100h and 101h (bit 15: keep the memory); false for
// any other, with nothing changed but the planar window switched off. Mode 3
// has 25 rows in the BIOS data and blanks its text page at 0xB8000 (83h
// keeps it); loading the 8 x 8 font (AX=1112h) makes it 50 rows.
bool set_video_mode(CpuState& c, u16 mode);

// The guest address of a physical address: the VBE buffer's physical range
// lands in the linear buffer (made on first use); any other address is its
// own.
u32 map_physical_address(CpuState& c, u32 physical);

}  // namespace recomp
