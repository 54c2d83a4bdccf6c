// The palette buffer's way to the display: the whole buffer (which also
// restarts the fade engine from it), a black palette, one entry, and the
// background colour (entry 0). The DOS copies write the VGA's DAC, the
// Windows copies hand the 6-bit levels to the platform palette.
#include "display_driver/driver.h"
#include "display_driver/palette.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

// The buffer to the DAC from entry 0, waiting for a blanking before each
// entry; EDX ends as the data port.
void write_dac_from_buffer(CpuState& c, u32 buffer) {
  vga::out8(c, vga::dac_write_index, 0);
  for (u32 entry = 0; entry < 256; ++entry) {
    while ((vga::in8(c, vga::input_status) & vga::display_disabled) == 0) recomp::service_check(c);
    for (u32 k = 0; k < 3; ++k) vga::out8(c, vga::dac_data, recomp::rd8(c, buffer + 3 * entry + k));
  }
  c.edx = vga::dac_data;
}

}  // namespace

// DOS: EAX, EBX, ECX and ESI kept, EDX = 0x3C9. Windows: every register kept.
template <class L>
void upload_palette(CpuState& c) {
  constexpr recomp::Routine self = L::upload_palette;
  recomp::function_entry(c, self);
  for (const u32 r : {c.esi, c.eax, c.ebx, c.ecx}) push32(c, r);
  if constexpr (L::is_dos) {
    CALL_SLOT(L, c, slot::wait_frame, return_point(self, 1));
    write_dac_from_buffer(c, L::palette_buffer);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::set_platform_palette, return_point(self, 1), L::palette_buffer);
    recomp::pop_all_registers(c);
  }
  c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c), c.esi = pop32(c);
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    c.esi = L::palette_buffer;
    GUEST_CALL(c, L::set_fade_palette, return_point(self, 2));
  } else {
    GUEST_CALL_CDECL(c, L::set_fade_palette, return_point(self, 2), L::palette_buffer);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void set_black_palette(CpuState& c) {
  constexpr recomp::Routine self = L::set_black_palette;
  recomp::function_entry(c, self);
  c.eax = 0;
  c.edi = L::palette_buffer;
  c.ecx = 192;
  recomp::store_string(c, 4, 1);
  GUEST_CALL(c, L::upload_palette, return_point(self, 1));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::clear_palette_fade, return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS: with interrupts off, the DAC's index and the three levels; EAX, EBX,
// ECX and EDX kept. Windows: the platform palette's entry.
template <class L>
void set_dac_colour(CpuState& c) {
  constexpr recomp::Routine self = L::set_dac_colour;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    const u32 eax = c.eax, edx = c.edx;
    c.interrupts_disabled = 1;
    vga::in8(c, vga::input_status);
    vga::out8(c, vga::dac_write_index, eax);
    vga::out8(c, vga::dac_data, recomp::bh(c));
    vga::out8(c, vga::dac_data, recomp::bl(c));
    vga::out8(c, vga::dac_data, recomp::cl(c));
    c.interrupts_disabled = 0;
    c.eax = eax, c.edx = edx;
  } else {
    recomp::push_all_registers(c);
    for (const u32 v : {u32{recomp::al(c)}, u32{recomp::bh(c)}, u32{recomp::bl(c)}, u32{recomp::cl(c)}}) push32(c, v);
    GUEST_CALL(c, L::set_platform_palette_entry, return_point(self, 1));
    c.esp += 16;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Entry 0 only, whatever AL says: AL is a request flag. The routine goes on
// in set_dac_colour (a jump: that routine returns to this one's caller).
template <class L>
void set_background_colour(CpuState& c) {
  recomp::function_entry(c, L::set_background_colour);
  if (recomp::al(c) == 0 && get(c, L::background_colour_flag) == 0) return recomp::guest_return(c);
  recomp::set_al(c, 0);
  recomp::enter_guest_function(c, L::set_dac_colour.address);
}

void stub_after_upload_palette(CpuState& c) {
  recomp::function_entry(c, Dos::stub_after_upload_palette);
  recomp::push_all_registers(c);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(upload_palette)
KOLV_FOR_BOTH_RELEASES(set_black_palette)
KOLV_FOR_BOTH_RELEASES(set_dac_colour)
KOLV_FOR_BOTH_RELEASES(set_background_colour)

}  // namespace kolv
