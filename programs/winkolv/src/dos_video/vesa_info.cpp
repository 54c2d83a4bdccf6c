// The DOS transfer buffer: one 4 KiB block of conventional memory from the
// DPMI host through which the real-mode VBE calls answer, and the two VBE
// queries that copy their answers out of it.
#include "dos_video/vesa_info.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

// Gets a block of conventional memory from the DPMI host, lets the video BIOS write its VBE
// answers there, and copies them into the program's own data. The allocated flag guards the
// buffer, so allocation and release can be repeated harmlessly. The controller query allocates the
// buffer itself. The mode query does not, so a controller query or an allocation has to come
// first. When a call helper answers false, the routine returns at once and leaves the guest stack
// and registers as they are.
constexpr u32 dpmi_interrupt = 0x31;
// Counted in 16-byte paragraphs: 0x100 * 16 = 4096 bytes.
constexpr u32 transfer_paragraphs = 0x100;
// The length of the locked region, as the driver passes it.
constexpr u32 transfer_lock_length = 4095;
constexpr u32 answer_bytes = 256;
constexpr u32 segment_block_bytes = 12;
constexpr u32 real_mode_block_bytes = 50;
constexpr u32 dpmi_allocate_dos_memory = 0x0100, dpmi_free_dos_memory = 0x0101;
constexpr u32 vbe_controller_information = 0x4F00, vbe_mode_information = 0x4F01;

namespace mode_info {
// Byte offsets into the mode information block as VBE lays it out.
inline constexpr u32 attributes = 0, granularity = 4, bytes_per_line = 16, x_resolution = 18, y_resolution = 20,
                     bits_per_pixel = 25;
}

// `site` numbers the call within `self`, so it must differ from the routine's other call sites.
[[nodiscard]] bool clear_block(CpuState& c, recomp::Routine self, u32 site, u32 block, u32 bytes) {
  return call_with(c, L::memset, return_point(self, site), block, 0, bytes);
}

// One block serves as input and output, so the host's results replace the arguments. The segment
// registers are taken from VideoBiosSegRegs, which is why both callers clear that block first.
[[nodiscard]] bool call_dpmi(CpuState& c, recomp::Routine self, u32 site) {
  return call_with(c, L::int386x, return_point(self, site), dpmi_interrupt, L::VideoBiosRegs, L::VideoBiosRegs,
                   L::VideoBiosSegRegs);
}

// A real-mode segment counts 16-byte units: segment 0x2000 starts at linear address 0x20000.
u32 transfer_linear_address(CpuState& c) { return static_cast<u32>(get(c, L::dos_transfer_segment)) * 16; }

// Copies the first 256 bytes of the buffer to `destination` in the program's
// data: destination DX:EAX, source CX:EBX, the count on the stack.
[[nodiscard]] bool copy_answer(CpuState& c, recomp::Routine self, u32 site, u32 destination) {
  // Nothing here pops the count again. The callers' restore_registers relies on it being gone
  // after the call.
  recomp::push32(c, answer_bytes);
  c.ecx = rd16(c, L::dos_transfer_far_pointer + 4);
  return call_with(c, L::far_memcpy, return_point(self, site), destination, c.selectors[recomp::seg_ds],
                   rd32(c, L::dos_transfer_far_pointer), c.ecx);
}

// Step 2 of both queries: the call structure cleared, then the function, ES
// = the buffer's segment and EDI = 0.
[[nodiscard]] bool prepare_real_mode_call(CpuState& c, recomp::Routine self, u32 site, u32 function) {
  // Clearing also drops the fields of the previous query. A zero SS:SP in this structure asks the
  // DPMI host to supply the real-mode stack.
  if (!clear_block(c, self, site, L::RealModeCallRegs, real_mode_block_bytes)) return false;
  wr32(c, L::RealModeCallRegs + real_mode_field::eax, function);
  // Real-mode code needs the segment here. The selector for the same memory is valid only in
  // protected mode.
  wr16(c, L::RealModeCallRegs + real_mode_field::es, get(c, L::dos_transfer_segment));
  wr32(c, L::RealModeCallRegs + real_mode_field::edi, 0);
  return true;
}

}  // namespace

// EAX is saved besides the usual frame, so the caller gets its registers back whether or not
// memory was allocated.
void alloc_dos_transfer_buffer(CpuState& c) {
  constexpr recomp::Routine self = L::alloc_dos_transfer_buffer;
  recomp::function_entry(c, self);
  save_registers(c);
  recomp::push32(c, c.eax);
  if (get(c, L::dos_transfer_allocated) == 0) {
    if (!clear_block(c, self, 1, L::VideoBiosSegRegs, segment_block_bytes)) return;
    wr16(c, L::VideoBiosRegs + bios_field::eax, dpmi_allocate_dos_memory);
    wr16(c, L::VideoBiosRegs + bios_field::ebx, transfer_paragraphs);
    if (!call_dpmi(c, self, 2)) return;
    // The DPMI status is not examined: a failed allocation leaves its error
    // code as the segment, as the driver does.
    put(c, L::dos_transfer_segment, rd16(c, L::VideoBiosRegs + bios_field::eax));
    // The host returns two names for the block: the segment in AX for real mode and the selector
    // in DX for protected mode.
    put(c, L::dos_transfer_selector, rd16(c, L::VideoBiosRegs + bios_field::edx));
    // The far pointer is a 32-bit offset followed by a 16-bit selector. The block starts at offset
    // 0 of its selector.
    wr32(c, L::dos_transfer_far_pointer, 0);
    wr16(c, L::dos_transfer_far_pointer + 4, get(c, L::dos_transfer_selector));
    // Must follow the store of the segment, from which the linear address is computed.
    GUEST_CALL_CDECL(c, L::call_dpmi_entry_one, return_point(self, 3), transfer_linear_address(c),
                     transfer_lock_length);
    put(c, L::dos_transfer_allocated, 1);
  }
  c.eax = recomp::pop32(c);
  restore_registers(c);
  recomp::guest_return(c);
}

// Undoes the allocation in reverse: first the locked region, given by the same address and length,
// then the memory. Only the flag is reset; the segment, selector and far pointer keep their old
// values.
void free_dos_transfer_buffer(CpuState& c) {
  constexpr recomp::Routine self = L::free_dos_transfer_buffer;
  recomp::function_entry(c, self);
  save_registers(c);
  recomp::push32(c, c.eax);
  if (get(c, L::dos_transfer_allocated) != 0) {
    GUEST_CALL_CDECL(c, L::call_dpmi_entry_two, return_point(self, 1), transfer_linear_address(c),
                     transfer_lock_length);
    if (!clear_block(c, self, 2, L::VideoBiosSegRegs, segment_block_bytes)) return;
    wr16(c, L::VideoBiosRegs + bios_field::eax, dpmi_free_dos_memory);
    // DPMI frees the block by its selector, not by its segment.
    wr16(c, L::VideoBiosRegs + bios_field::edx, get(c, L::dos_transfer_selector));
    if (!call_dpmi(c, self, 3)) return;
    put(c, L::dos_transfer_allocated, 0);
  }
  c.eax = recomp::pop32(c);
  restore_registers(c);
  recomp::guest_return(c);
}

void read_vesa_controller_info(CpuState& c) {
  constexpr recomp::Routine self = L::read_vesa_controller_info;
  recomp::function_entry(c, self);
  save_registers(c);
  GUEST_CALL(c, L::alloc_dos_transfer_buffer, return_point(self, 1));
  if (!prepare_real_mode_call(c, self, 2, vbe_controller_information)) return;
  GUEST_CALL(c, L::call_real_mode_video_bios, return_point(self, 3));
  if (!copy_answer(c, self, 4, L::VbeInfoCopy)) return;
  constexpr u32 version = 4;
  // The version word follows the 4-byte signature, with the major number in the high byte: VBE 1.2
  // answers 0x0102.
  c.eax = widen16(rd16(c, L::VbeInfoCopy + version));
  restore_registers(c);
  recomp::guest_return(c);
}

// Takes the mode number in AX and returns 1 in EAX if the adapter supports it, otherwise 0.
void read_vesa_mode_info(CpuState& c) {
  constexpr recomp::Routine self = L::read_vesa_mode_info;
  recomp::function_entry(c, self);
  save_registers(c);
  // Taken now because the calls below reuse EAX.
  const u32 mode = widen16(c.eax);
  if (!prepare_real_mode_call(c, self, 1, vbe_mode_information)) return;
  // Has to come after the preparation, which would clear it.
  wr32(c, L::RealModeCallRegs + real_mode_field::ecx, mode);
  GUEST_CALL(c, L::call_real_mode_video_bios, return_point(self, 2));
  if (!copy_answer(c, self, 3, L::VbeModeInfoCopy)) return;
  u32 supported = 0;
  // Bit 0 of the attributes says that the mode is supported. If it is clear, the vesa_ values and
  // the pixel format of the last supported mode stay in place.
  if ((rd8(c, L::VbeModeInfoCopy + mode_info::attributes) & 1) != 0) {
    supported = 1;
    put(c, L::vesa_window_granularity, rd16(c, L::VbeModeInfoCopy + mode_info::granularity));
    put(c, L::vesa_bytes_per_line, widen16(rd16(c, L::VbeModeInfoCopy + mode_info::bytes_per_line)));
    put(c, L::vesa_x_resolution, rd16(c, L::VbeModeInfoCopy + mode_info::x_resolution));
    put(c, L::vesa_y_resolution, rd16(c, L::VbeModeInfoCopy + mode_info::y_resolution));
    // Translates the colour depth into the driver's format number, so 15 bits give 13 and 16 bits
    // give 14. Another depth leaves the format unchanged, and the mode still counts as supported.
    switch (rd8(c, L::VbeModeInfoCopy + mode_info::bits_per_pixel)) {
      case 4: put(c, L::svga_pixel_format, 10); break;
      case 8: put(c, L::svga_pixel_format, 12); break;
      case 15: put(c, L::svga_pixel_format, 13); break;
      case 16: put(c, L::svga_pixel_format, 14); break;
      case 24: put(c, L::svga_pixel_format, 15); break;
      default: break;
    }
  }
  c.eax = supported;
  restore_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
