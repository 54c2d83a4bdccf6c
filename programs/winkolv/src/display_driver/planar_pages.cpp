// The DOS release's planar pages: the page flip, the page clear, the VGA
// write state that latched copies and interrupt-time drawing rely on, the
// retrace wait, the page copies and the view column kept aside.
#include "display_driver/driver.h"
#include "display_driver/planar.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {
using D = Dos;

// The graphics controller registers of the saved write state, with their
// places in `saved_vga_registers`.
constexpr u32 saved_mode = 0, saved_set_reset = 1, saved_rotate = 2, saved_bit_mask = 3, saved_map_mask = 4,
              saved_mode_again = 6;

// `count` latched byte moves from ESI to EDI (REP MOVSB through the window).
void move_latched(CpuState& c, u32 count) {
  c.ecx = count;
  recomp::move_string(c, 1, 1);
}
}  // namespace

void flip_planar_pages(CpuState& c) {
  recomp::function_entry(c, D::flip_planar_pages);
  const u16 shown = get(c, D::draw_page_segment);
  put(c, D::draw_page_segment, get(c, D::shown_page_segment));
  put(c, D::shown_page_segment, shown);
  put(c, D::draw_page_address, segment_address(get(c, D::draw_page_segment)));
  const u32 fine = (get(c, D::drawing_x_shift) & 0x18) >> 3;
  c.edx = vga::crtc_index;
  c.eax = 0x0C | ((shown >> 4) & 0xFF) << 8;
  vga::out16(c, vga::crtc_index, c.eax);
  c.eax = 0x0D | (((shown & 0x0F) << 4) | fine) << 8;
  vga::out16(c, vga::crtc_index, c.eax);
  recomp::guest_return(c);
}

// The page drawn into in colour 3; EAX, ECX, EDX and EDI kept. The Windows
// copy returns at once.
template <class L>
void clear_planar_page(CpuState& c) {
  constexpr recomp::Routine self = L::clear_planar_page;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    for (const u32 r : {c.eax, c.ecx, c.edx, c.edi}) push32(c, r);
    c.edi = segment_address(get(c, L::draw_page_segment));
    CALL_SLOT(L, c, slot::begin_direct_drawing, return_point(self, 1));
    vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
    c.eax = 0x03030303;
    c.ecx = planar_page_bytes / 4;
    recomp::store_string(c, 4, 1);
    c.edi = pop32(c), c.edx = pop32(c), c.ecx = pop32(c), c.eax = pop32(c);
  }
  recomp::guest_return(c);
}

// Write mode 1, read mode 0, the upper bits of the mode register kept;
// AL = the value written, DX = 0x3CF.
void set_latch_write_mode(CpuState& c) {
  recomp::function_entry(c, D::set_latch_write_mode);
  vga::out8(c, vga::graphics_index, 5);
  c.edx = (c.edx & 0xFFFF0000u) | vga::graphics_data;
  const u8 mode = vga::in8(c, vga::graphics_data);
  recomp::set_al(c, (mode & 0xF0) | 1);
  vga::out8(c, vga::graphics_data, recomp::al(c));
  recomp::guest_return(c);
}

void save_vga_write_state(CpuState& c) {
  recomp::function_entry(c, D::save_vga_write_state);
  const u32 eax = c.eax, edx = c.edx;
  const u32 saved = D::saved_vga_registers;
  for (const auto& [index, place] : {std::pair{5u, saved_mode}, std::pair{1u, saved_set_reset},
                                    std::pair{3u, saved_rotate}, std::pair{8u, saved_bit_mask},
                                    std::pair{5u, saved_mode_again}})
    recomp::wr8(c, saved + place, vga::read_register(c, vga::graphics_index, index));
  recomp::wr8(c, saved + saved_map_mask, vga::read_register(c, vga::sequencer_index, 2));
  vga::out8(c, vga::graphics_index, 5);
  vga::out8(c, vga::graphics_data, (vga::in8(c, vga::graphics_data) & 0xF0) | 1);
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  // Write mode 1 stores the latches: those of the interrupted drawing go
  // to the parking byte.
  recomp::wr8(c, planar::latch_save_address, 0);
  c.eax = eax, c.edx = edx;
  recomp::guest_return(c);
}

void restore_vga_write_state(CpuState& c) {
  recomp::function_entry(c, D::restore_vga_write_state);
  const u32 eax = c.eax, edx = c.edx;
  const u32 saved = D::saved_vga_registers;
  vga::out8(c, vga::graphics_index, 5);
  vga::out8(c, vga::graphics_data, vga::in8(c, vga::graphics_data) & 0xF0);
  recomp::rd8(c, planar::latch_save_address);  // the latches back (read mode 0)
  vga::out8(c, vga::graphics_index, 5);
  for (const auto& [place, next] : {std::pair{saved_mode, 1u}, std::pair{saved_set_reset, 3u},
                                   std::pair{saved_rotate, 8u}, std::pair{saved_bit_mask, 5u}}) {
    vga::out8(c, vga::graphics_data, recomp::rd8(c, saved + place));
    vga::out8(c, vga::graphics_index, next);
  }
  vga::out8(c, vga::graphics_data, recomp::rd8(c, saved + saved_mode_again));
  vga::out16(c, vga::sequencer_index, vga::map_mask(recomp::rd8(c, saved + saved_map_mask)));
  c.eax = eax, c.edx = edx;
  recomp::guest_return(c);
}

void reset_graphics_controller(CpuState& c) {
  recomp::function_entry(c, D::reset_graphics_controller);
  const u32 eax = c.eax, edx = c.edx;
  vga::out8(c, vga::graphics_index, 5);
  vga::out8(c, vga::graphics_data, vga::in8(c, vga::graphics_data) & 0xF0);
  for (const u32 word : {0x0001u, 0x0003u, 0xFF08u}) vga::out16(c, vga::graphics_index, word);
  c.eax = eax, c.edx = edx;
  recomp::guest_return(c);
}

// Returns when a vertical retrace has ended; EAX and EDX kept. Both
// releases read the status port.
template <class L>
void wait_for_retrace_end(CpuState& c) {
  recomp::function_entry(c, L::wait_for_retrace_end);
  while ((vga::in8(c, vga::input_status) & vga::vertical_retrace) == 0) recomp::service_check(c);
  while ((vga::in8(c, vga::input_status) & vga::vertical_retrace) != 0) recomp::service_check(c);
  recomp::guest_return(c);
}

// The shown page to the draw page through slot 22 (DOS: page addresses from
// the segments; Windows: the screen buffers' addresses as they are).
template <class L>
void copy_page_through_driver(CpuState& c) {
  constexpr recomp::Routine self = L::copy_page_through_driver;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    c.esi = segment_address(get(c, L::shown_page_segment));
    c.edi = segment_address(get(c, L::draw_page_segment));
  } else {
    c.esi = get(c, L::shown_page_buffer);
    c.edi = get(c, L::draw_page_buffer);
  }
  CALL_SLOT(L, c, slot::copy_video_page, return_point(self, 1));
  recomp::guest_return(c);
}

namespace {

// The Windows copy from `from`: the display layer copies the whole frame;
// all registers kept.
void copy_page_latched_win(CpuState& c, u32 from) {
  using W = Win;
  constexpr recomp::Routine self = W::copy_page_latched;
  if (from == 0) {
    recomp::push_all_registers(c);
    push32(c, c.edi);
  }
  if (from <= 1) {
    push32(c, c.esi);
    GUEST_CALL(c, W::blit_full_screen, return_point(self, 1));
    c.esp += 8;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

// One whole page, every plane, by latched byte moves from ESI to EDI.
template <class L>
void copy_page_latched(CpuState& c) {
  constexpr recomp::Routine self = L::copy_page_latched;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
    GUEST_CALL(c, L::set_latch_write_mode, return_point(self, 1));
    move_latched(c, planar_page_bytes);
    recomp::guest_return(c);
  } else {
    copy_page_latched_win(c, 0);
  }
}

// Entries inside the Windows copy: after its register save and its push of
// EDI, and at its register restore.
void copy_page_latched_after_save(CpuState& c) {
  recomp::function_entry(c, Win::copy_page_latched_after_save);
  copy_page_latched_win(c, 1);
}

void copy_page_latched_at_restore(CpuState& c) {
  recomp::function_entry(c, Win::copy_page_latched_at_restore);
  copy_page_latched_win(c, 2);
}

// 200 rows of 80 bytes from a page of 82-byte rows.
void copy_page_to_80_byte_rows(CpuState& c) {
  constexpr recomp::Routine self = D::copy_page_to_80_byte_rows;
  recomp::function_entry(c, self);
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  GUEST_CALL(c, D::set_latch_write_mode, return_point(self, 1));
  for (recomp::set_bp(c, 200); recomp::bp(c) != 0; recomp::set_bp(c, recomp::bp(c) - 1)) {
    move_latched(c, 80);
    c.esi += 2;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

namespace {

// 184 rows of two bytes between the page (82-byte rows) and the column
// buffer (packed), by latched byte moves.
[[nodiscard]] bool move_view_column(CpuState& c, recomp::Routine self, bool to_buffer) {
  const u32 eax = c.eax;
  GUEST_CALL_OR(c, D::set_latch_write_mode, return_point(self, 1), false);
  c.eax = eax;
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  for (c.ecx = 184; c.ecx != 0; --c.ecx) {
    recomp::move_string(c, 1, 0);
    recomp::move_string(c, 1, 0);
    (to_buffer ? c.esi : c.edi) += planar_row_bytes - 2;
    recomp::service_check(c);
  }
  return true;
}

}  // namespace

// AX = x: the 8 pixels from the 4-pixel column of x, rows 0-183 of the page
// drawn into.
void save_view_column(CpuState& c) {
  constexpr recomp::Routine self = D::save_view_column;
  recomp::function_entry(c, self);
  if (get(c, D::pixel_scroll_enabled) != 0) return recomp::guest_return(c);
  recomp::set_ax(c, static_cast<u16>(static_cast<i16>(recomp::ax(c)) >> 2));
  c.esi = recomp::ax(c);
  put(c, D::saved_column_offset, c.esi);
  c.esi += segment_address(get(c, D::draw_page_segment));
  c.edi = planar::column_buffer_address;
  if (!move_view_column(c, self, true)) return;
  recomp::guest_return(c);
}

void restore_view_column(CpuState& c) {
  constexpr recomp::Routine self = D::restore_view_column;
  recomp::function_entry(c, self);
  if (get(c, D::pixel_scroll_enabled) != 0 || get(c, D::short_view_flag) == 0 ||
      get(c, D::column_restore_inhibit) != 0 || get(c, D::saved_column_offset) == 0)
    return recomp::guest_return(c);
  c.edi = get(c, D::saved_column_offset) + segment_address(get(c, D::draw_page_segment));
  c.esi = planar::column_buffer_address;
  if (!move_view_column(c, self, false)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_planar_page)
KOLV_FOR_BOTH_RELEASES(wait_for_retrace_end)
KOLV_FOR_BOTH_RELEASES(copy_page_through_driver)
KOLV_FOR_BOTH_RELEASES(copy_page_latched)

}  // namespace kolv
