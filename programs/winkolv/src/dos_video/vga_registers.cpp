// The SVGA driver's access to the display adapter. The indexed registers are
// an index port P with the data port at P + 1; the attribute controller's
// flip-flop is reset by a read of the input status register first.
#include "dos_video/vga_registers.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::return_point;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;

// Reaches the display adapter in two ways: through interrupt 0x10 with a shared register block,
// and through port reads and writes by inp and outp. Arguments arrive in EAX, EDX, EBX and ECX,
// and the calls reuse these registers, so the routines copy what they need later into locals or
// onto the guest stack. The modify and test routines are built on the indexed read and write, and
// the mode routines on the BIOS call. BIOS results other than those in the block's AX and BX are
// not looked at here. A false from a call ends the routine at once.
void call_video_bios(CpuState& c) {
  constexpr recomp::Routine self = L::call_video_bios;
  recomp::function_entry(c, self);
  save_registers(c);
  // The block is input and output at once: the other registers carry over
  // from the last call.
  wr16(c, L::VideoBiosRegs + bios_field::eax, c.eax);
  constexpr u32 video_interrupt = 0x10;
  if (!call_with(c, L::int386, return_point(self, 1), video_interrupt, L::VideoBiosRegs, L::VideoBiosRegs)) return;
  restore_registers(c);
  recomp::guest_return(c);
}

// Takes the port in AX and the index in DX. The value stays in EAX as inp left it, and EDX returns
// the port.
void read_vga_register(CpuState& c) {
  constexpr recomp::Routine self = L::read_vga_register;
  recomp::function_entry(c, self);
  const u32 port = widen16(c.eax);
  const u32 index = widen16(c.edx);
  // widen16 fills the upper half with the sign bit, so the comparison uses the low 16 bits only.
  if ((port & 0xFFFF) == vga_port::attribute) {
    // After this read the attribute controller takes the next write to its port as an index, not
    // as data.
    if (!call_with(c, L::inp, return_point(self, 1), vga_port::input_status)) return;
  }
  if (!call_with(c, L::outp, return_point(self, 2), port, index)) return;
  if (!call_with(c, L::inp, return_point(self, 3), port + 1)) return;
  c.edx = port;
  recomp::guest_return(c);
}

// The index must go out first, because it selects the register that the data port then reaches.
// EDX returns the data port.
void write_vga_register(CpuState& c) {
  constexpr recomp::Routine self = L::write_vga_register;
  recomp::function_entry(c, self);
  const u32 port = widen16(c.eax);
  const u32 index = widen16(c.edx);
  const u32 value = widen16(c.ebx);
  if (!call_with(c, L::outp, return_point(self, 1), port, index)) return;
  if (!call_with(c, L::outp, return_point(self, 2), port + 1, value)) return;
  c.edx = port + 1;
  recomp::guest_return(c);
}

void modify_vga_register(CpuState& c) {
  constexpr recomp::Routine self = L::modify_vga_register;
  recomp::function_entry(c, self);
  const u32 port = widen16(c.eax);
  const u32 index = widen16(c.edx);
  // Both are kept in locals because the read below may change EBX and ECX.
  const u32 mask = c.ebx;
  const u32 value = c.ecx;
  if (!call_with(c, L::read_vga_register, return_point(self, 1), port, index)) return;
  // Only the bits in the mask change: old 0xA5, mask 0x0F and value 0x03 give 0xA0 | 0x03 = 0xA3.
  const u32 changed = (c.eax & ~mask) | (value & mask);
  // The value travels in EBX, which the two-argument call_with below leaves alone.
  c.ebx = widen16(changed);
  if (!call_with(c, L::write_vga_register, return_point(self, 2), port, index)) return;
  recomp::guest_return(c);
}

void copy_video_bios_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::copy_video_bios_bytes;
  recomp::function_entry(c, self);
  const u32 offset = widen16(c.eax);
  const u32 count = widen16(c.edx);
  // EBX is needed for the count of memcpy, so the caller's value is kept on the stack.
  recomp::push32(c, c.ebx);
  const u32 source = get(c, L::VideoBiosBase) + offset;
  if (!call_with(c, L::memcpy, return_point(self, 1), L::VideoBiosCopy, source, count)) return;
  c.ebx = recomp::pop32(c);
  // The caller gets the address of the copy. The next call overwrites the same buffer.
  c.eax = L::VideoBiosCopy;
  recomp::guest_return(c);
}

// Checks that the masked bits hold both 0 and 1. With old 0xA5 and mask 0x0F it writes 0xA0 and
// then 0xAF, and expects the low four bits to read back as 0 and then 0xF.
void test_vga_register_bits(CpuState& c) {
  constexpr recomp::Routine self = L::test_vga_register_bits;
  recomp::function_entry(c, self);
  const u32 port = widen16(c.eax);
  const u32 index = widen16(c.edx);
  const u32 mask = c.ebx;
  if (!call_with(c, L::read_vga_register, return_point(self, 1), port, index)) return;
  const u32 old = c.eax;
  if (!call_with(c, L::write_vga_register, return_point(self, 2), port, index, old & ~mask)) return;
  if (!call_with(c, L::read_vga_register, return_point(self, 3), port, index)) return;
  const u32 cleared = c.eax & mask;
  if (!call_with(c, L::write_vga_register, return_point(self, 4), port, index, old | mask)) return;
  if (!call_with(c, L::read_vga_register, return_point(self, 5), port, index)) return;
  const u32 set = c.eax & mask;
  // The old value goes back whatever the test found.
  if (!call_with(c, L::write_vga_register, return_point(self, 6), port, index, old)) return;
  const bool writable = cleared == 0 && (set & 0xFFFF) == (mask & 0xFFFF);
  // The answer is in AL; callers should not rely on the rest of EAX.
  recomp::set_al(c, writable ? 1 : 0);
  recomp::guest_return(c);
}

// Tests all eight bits. Port and index pass through in EAX and EDX untouched, and the caller's EBX
// is preserved.
void test_vga_register(CpuState& c) {
  constexpr recomp::Routine self = L::test_vga_register;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebx);
  c.ebx = 0xFF;
  GUEST_CALL(c, L::test_vga_register_bits, return_point(self, 1));
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// Reading another DAC port makes the DAC forget the pixel mask reads counted so far.
void reset_hidden_dac_sequence(CpuState& c) {
  constexpr recomp::Routine self = L::reset_hidden_dac_sequence;
  recomp::function_entry(c, self);
  if (!call_with(c, L::inp, return_point(self, 1), vga_port::dac_write_index)) return;
  recomp::guest_return(c);
}

void open_hidden_dac_register(CpuState& c) {
  constexpr recomp::Routine self = L::open_hidden_dac_register;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::reset_hidden_dac_sequence, return_point(self, 1));
  // The four reads must follow one another directly; an access to another DAC port between them
  // would start the count again. They use return points 2 to 5.
  for (u32 i = 0; i < 4; ++i) {
    if (!call_with(c, L::inp, return_point(self, 2 + i), vga_port::pixel_mask)) return;
  }
  c.eax &= 0xFF;
  // Keeps the byte from the fourth read, which is also returned in EAX.
  put(c, L::hidden_dac_value, c.eax);
  recomp::guest_return(c);
}

void set_bios_video_mode(CpuState& c) {
  constexpr recomp::Routine self = L::set_bios_video_mode;
  recomp::function_entry(c, self);
  // With AH zero, AX is the BIOS function that sets the mode in AL.
  const u32 mode = c.eax & 0xFF;
  recomp::push32(c, c.edx);
  constexpr u32 text_mode = 0x0003;
  if (!call_with(c, L::call_video_bios, return_point(self, 1), text_mode)) return;
  if (!call_with(c, L::call_video_bios, return_point(self, 2), mode)) return;
  constexpr u32 graphics_misc = 0x06;
  if (!call_with(c, L::read_vga_register, return_point(self, 3), vga_port::graphics, graphics_misc)) return;
  // Bit 0 of this register is set in graphics modes, so the result is 1 after mode 0x13 and 0
  // after text mode 3.
  c.eax &= 1;
  c.edx = recomp::pop32(c);
  recomp::guest_return(c);
}

void call_video_bios_ax_bx(CpuState& c) {
  constexpr recomp::Routine self = L::call_video_bios_ax_bx;
  recomp::function_entry(c, self);
  // call_video_bios fills in AX only, so BX has to be in the block before the call.
  wr16(c, L::VideoBiosRegs + bios_field::ebx, c.edx);
  GUEST_CALL(c, L::call_video_bios, return_point(self, 1));
  constexpr u16 vendor_success = 0x0010;
  c.eax = rd16(c, L::VideoBiosRegs + bios_field::eax) == vendor_success ? 1 : 0;
  recomp::guest_return(c);
}

void read_vesa_current_mode(CpuState& c) {
  constexpr recomp::Routine self = L::read_vesa_current_mode;
  recomp::function_entry(c, self);
  constexpr u32 vbe_current_mode = 0x4F03;
  if (!call_with(c, L::call_video_bios, return_point(self, 1), vbe_current_mode)) return;
  // The BIOS returns the mode in BX, but only the low byte is passed on: mode 0x101 gives 1.
  c.eax = rd8(c, L::VideoBiosRegs + bios_field::bl);
  recomp::guest_return(c);
}

}  // namespace kolv
