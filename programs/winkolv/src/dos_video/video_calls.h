// What the SVGA driver's routines share: the saved-register frame that most
// of them open, and calls of the register routines with their register
// arguments.
#pragma once

#include <initializer_list>

#include "layout/layout.h"

namespace kolv::dos_video {

using L = Dos;

// A 16-bit value sign-extended to 32 bits, as the driver passes words on.
constexpr u32 widen16(u32 v) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(v))); }

// EBX, ECX, EDX, ESI, EDI and EBP saved on the guest stack in this order, and
// restored from it.
inline void save_registers(CpuState& c) {
  for (u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
}
inline void restore_registers(CpuState& c) {
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
}

// A call with its arguments in EAX, EDX, EBX and ECX (those given); whether
// the caller goes on.
[[nodiscard]] inline bool call_with(CpuState& c, recomp::Routine r, u32 at, u32 eax) {
  c.eax = eax;
  return recomp::call_guest(c, r, at);
}
[[nodiscard]] inline bool call_with(CpuState& c, recomp::Routine r, u32 at, u32 eax, u32 edx) {
  c.edx = edx;
  return call_with(c, r, at, eax);
}
[[nodiscard]] inline bool call_with(CpuState& c, recomp::Routine r, u32 at, u32 eax, u32 edx, u32 ebx) {
  c.ebx = ebx;
  return call_with(c, r, at, eax, edx);
}
[[nodiscard]] inline bool call_with(CpuState& c, recomp::Routine r, u32 at, u32 eax, u32 edx, u32 ebx,
                                    u32 ecx) {
  c.ecx = ecx;
  return call_with(c, r, at, eax, edx, ebx);
}

// The fields of the video BIOS register block.
namespace bios_field {
inline constexpr u32 eax = 0, ah = 1, ebx = 4, bl = 4, bh = 5, ecx = 8, edx = 12, esi = 16, edi = 20;
}
// The fields of the DPMI real-mode call structure.
namespace real_mode_field {
inline constexpr u32 edi = 0, esi = 4, ebp = 8, ebx = 16, edx = 20, ecx = 24, eax = 28, es = 34;
}

// The VGA ports the driver names.
namespace vga_port {
inline constexpr u32 attribute = 0x3C0, sequencer = 0x3C4, pixel_mask = 0x3C6, dac_write_index = 0x3C8,
                     misc_output_write = 0x3C2, misc_output_read = 0x3CC, graphics = 0x3CE,
                     input_status = 0x3DA;
}

}  // namespace kolv::dos_video
