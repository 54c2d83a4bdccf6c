// The blinking block of the DOS picture screens. The screen saves the
// block at (120, 132) of the drawing page twice, plain and with image 49
// drawn over it, into two buffers of off-screen video memory (13 rows of 20
// bytes, by latched copies: all four planes at once); the timer interrupt
// then copies one of them onto the shown page at each tick, at the offset
// within a page it was saved from. The Windows copies keep the two save
// entries (their block saves do nothing).
#include "display_driver/blink_block.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::return_point;

namespace {
using D = Dos;

constexpr u32 block_rows = 13, block_bytes = 20;
constexpr u32 block_x = 120, block_y = 132;
constexpr u8 version_a_bit = 0x10;

bool blink_switched_off(CpuState& c) { return get(c, D::background_colour_flag) != 0; }

// 13 rows of 20 latched byte copies from ESI to EDI, the rows `from_step`
// and `to_step` bytes apart.
[[nodiscard]] bool copy_block_latched(CpuState& c, recomp::Routine self, u32 from_step, u32 to_step) {
  GUEST_CALL_OR(c, D::set_latch_write_mode, return_point(self, 1), false);
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  for (c.ecx = block_rows; c.ecx != 0; --c.ecx) {
    const u32 esi = c.esi, edi = c.edi;
    recomp::wr8(c, edi, recomp::rd8(c, esi));
    for (u32 i = 1; i < block_bytes; ++i) {
      recomp::wr8(c, edi + i, recomp::rd8(c, esi + i));
      recomp::service_check(c);
    }
    c.esi = esi + from_step, c.edi = edi + to_step;
    recomp::service_check(c);
  }
  return true;
}

// AX = x, EBX = y: the block from the drawing page into `buffer`, its
// offset within the page kept in `offset`.
void save_block(CpuState& c, recomp::Routine self, u32 buffer, recomp::Global<u32> offset) {
  recomp::function_entry(c, self);
  if (blink_switched_off(c)) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  recomp::set_ax(c, static_cast<u16>(static_cast<i16>(recomp::ax(c)) >> 2));
  c.esi = recomp::ax(c) + recomp::rd32(c, D::planar_row_offsets + 4 * c.ebx);
  put(c, offset, c.esi);
  c.esi += segment_address(get(c, D::draw_page_segment));
  c.edi = buffer;
  if (!copy_block_latched(c, self, planar_row_bytes, block_bytes)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The block in `buffer` onto the shown page at `offset`; nothing when no
// block was saved (offset 0).
void restore_block(CpuState& c, recomp::Routine self, u32 buffer, recomp::Global<u32> offset) {
  recomp::function_entry(c, self);
  if (blink_switched_off(c)) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  c.edi = get(c, offset);
  if (c.edi != 0) {
    c.edi += segment_address(get(c, D::shown_page_segment));
    c.esi = buffer;
    if (!copy_block_latched(c, self, block_bytes, planar_row_bytes)) return;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// EAX = 120, EBX = 132 and the save into one buffer (DOS: not while the
// block is switched off).
template <class L>
void save_blink_block(CpuState& c, recomp::Routine self, recomp::Routine save) {
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    if (blink_switched_off(c)) return recomp::guest_return(c);
  }
  c.eax = block_x, c.ebx = block_y;
  GUEST_CALL(c, save, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void save_blink_block_a(CpuState& c) {
  save_blink_block<L>(c, L::save_blink_block_a, L::save_block_to_buffer_a);
}

template <class L>
void save_blink_block_b(CpuState& c) {
  save_blink_block<L>(c, L::save_blink_block_b, L::save_block_to_buffer_b);
}

void save_block_to_buffer_a(CpuState& c) {
  save_block(c, D::save_block_to_buffer_a, planar::blink_buffer_a_address, D::blink_block_a_offset);
}

void save_block_to_buffer_b(CpuState& c) {
  save_block(c, D::save_block_to_buffer_b, planar::blink_buffer_b_address, D::blink_block_b_offset);
}

void restore_block_from_buffer_a(CpuState& c) {
  restore_block(c, D::restore_block_from_buffer_a, planar::blink_buffer_a_address, D::blink_block_a_offset);
}

void restore_block_from_buffer_b(CpuState& c) {
  restore_block(c, D::restore_block_from_buffer_b, planar::blink_buffer_b_address, D::blink_block_b_offset);
}

// One blink step from the timer interrupt: version A while bit 4 of the
// phase counter is set, else version B, onto the shown page; the VGA's write
// state and every register as they were.
void blink_block_on_tick(CpuState& c) {
  constexpr recomp::Routine self = D::blink_block_on_tick;
  recomp::function_entry(c, self);
  if (blink_switched_off(c) || get(c, D::standard_drivers_installed) == 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  if (get(c, D::blink_enabled) != 0) {
    GUEST_CALL(c, D::save_vga_write_state, return_point(self, 1));
    const bool version_a = (get(c, D::blink_phase_counter) & version_a_bit) != 0;
    GUEST_CALL(c, version_a ? D::restore_block_from_buffer_a : D::restore_block_from_buffer_b,
               return_point(self, 2));
    GUEST_CALL(c, D::restore_vga_write_state, return_point(self, 3));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(save_blink_block_a)
KOLV_FOR_BOTH_RELEASES(save_blink_block_b)

}  // namespace kolv
