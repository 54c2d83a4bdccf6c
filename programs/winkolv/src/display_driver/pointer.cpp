// The mouse pointer. Both releases choose its image from the shape the game
// asks for (animated over four frames for some shapes) and its position,
// with the local player's type routine run while the blitters' colours
// 16-31 are set aside. The DOS release then draws it itself onto the page on
// display, keeping the pixels under it, also from the timer interrupt, so
// every drawing global and the VGA's write state are kept around it; the
// Windows release hands image and position to its display layer.
#include "display_driver/pointer.h"

#include <span>

#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

struct ShapeRow {
  u16 shape, image;
  bool animated;
};
constexpr ShapeRow dos_shapes[] = {{0, 2775, false},    {2776, 2776, false}, {4, 2779, true},   {45, 2751, true},
                                   {3, 2743, true},     {43, 2759, true},    {44, 2767, true},  {10, 2837, true},
                                   {2788, 2788, true},  {2792, 2792, true},  {2796, 2796, true}, {6, 2829, true}};
constexpr ShapeRow windows_shapes[] = {{0, 2786, false},   {2787, 2787, false}, {4, 2790, true},   {45, 2762, true},
                                       {3, 2754, true},    {43, 2770, true},    {44, 2778, true},  {10, 2848, true},
                                       {2799, 2799, true}, {2803, 2803, true},  {2807, 2807, true}, {6, 2840, true}};
constexpr ShapeRow second_set_shapes[] = {{0, 5922, false},   {2787, 5923, false}, {4, 5898, true},
                                          {45, 5930, true},   {3, 5906, true},     {43, 5914, true},
                                          {10, 5890, true},   {2799, 5926, true},  {2807, 5938, true},
                                          {6, 5882, true}};
constexpr u16 built_in_image_shape = 2084;
constexpr u32 svga_background_image = 7462, svga_background_image_count = 7466, image_pixels_offset = 18;
constexpr u32 vesa_driver = 27;
constexpr u32 flip_pointer_y = 0xFFFFFD44;  // -700: off every screen
constexpr u32 pointer_rows = 16, pointer_row_bytes = 5, screen_rows = 200, last_full_row = 184;

void push16(CpuState& c, u32 v) {
  c.esp -= 2;
  wr16(c, c.esp, v);
}
u16 pop16(CpuState& c) {
  const u16 v = rd16(c, c.esp);
  c.esp += 2;
  return v;
}

// The image for the shape: an animated shape's frame is half the animation
// counter; the built-in image is 0; any other shape is an image number.
void choose_image(CpuState& c, std::span<const ShapeRow> rows, u16 shape, u32 frame) {
  for (const ShapeRow& row : rows)
    if (row.shape == shape) {
      if (row.animated)
        c.ecx = row.image + frame;
      else
        recomp::set_cx(c, row.image);
      return;
    }
  recomp::set_cx(c, shape == built_in_image_shape ? 0 : shape);
}

// `rows` rows of five latched byte moves from ESI to EDI, stepping the two
// by `source_step` and `destination_step`.
void move_background_rows(CpuState& c, u32 rows, u32 source_step, u32 destination_step) {
  for (u32 row = 0; row < rows; ++row) {
    for (u32 b = 0; b < pointer_row_bytes; ++b) recomp::wr8(c, c.edi + b, recomp::rd8(c, c.esi + b));
    c.esi += source_step;
    c.edi += destination_step;
    recomp::service_check(c);
  }
}

}  // namespace

// AX, BX = the pointer's top-left corner (clamped at 0), CX = its image;
// colours 16-31 set aside (the caller puts them back).
template <class L>
void prepare_pointer_image(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_pointer_image;
  recomp::function_entry(c, self);
  const bool in_view = get(c, L::pointer_in_view) != 0;
  recomp::set_ax(c, get(c, in_view ? L::pointer_map_position_x : L::pointer_x));
  recomp::set_bx(c, get(c, in_view ? L::pointer_map_position_y : L::pointer_y));
  recomp::set_ax(c, recomp::ax(c) + get(c, L::pointer_offset_x));
  recomp::set_bx(c, recomp::bx(c) + get(c, L::pointer_offset_y));
  if (recomp::ax(c) & 0x8000) c.eax = 0;
  if (recomp::bx(c) & 0x8000) c.ebx = 0;
  GUEST_CALL(c, L::save_remap_entries_16_31, return_point(self, 1));
  recomp::push_all_registers(c);
  c.ebx = get(c, L::local_player_type) & 3;
  GUEST_CALL_INDIRECT(c, rd32(c, L::player_routine_table + 4 * c.ebx), return_point(self, 2));
  recomp::pop_all_registers(c);
  const u16 shape = get(c, L::pointer_image);
  const u32 frame = get(c, L::pointer_animation_counter) >> 1;
  if constexpr (L::is_dos) {
    choose_image(c, dos_shapes, shape, frame);
  } else {
    const bool second_set = get(c, L::second_pointer_set_flag) != 0 && get(c, L::second_pointer_set_option) != 0;
    choose_image(c, second_set ? std::span<const ShapeRow>(second_set_shapes) : std::span<const ShapeRow>(windows_shapes),
                 shape, frame);
  }
  put(c, L::pointer_image_choice, c.ecx);
  recomp::guest_return(c);
}

namespace {

// DOS: the pointer onto the shown planar page from anywhere, the drawing
// globals and the VGA's write state with its latches kept around it.
void draw_pointer_keeping_vga_state_dos(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::draw_pointer_keeping_vga_state;
  if (get(c, D::pointer_suspended) != 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, D::prepare_pointer_image, return_point(self, 1));
  push16(c, get(c, D::transfer_reload_count));
  push32(c, get(c, D::image_draw_dword_1));
  push32(c, get(c, D::image_draw_dword_2));
  push16(c, get(c, D::drawing_setup_word));
  push16(c, get(c, D::draw_page_segment));
  push16(c, get(c, D::image_draw_word_1));
  push16(c, get(c, D::image_draw_word_2));
  push16(c, get(c, D::view_width));
  push16(c, get(c, D::view_height));
  push32(c, rd32(c, D::clip_left.address));
  push32(c, rd32(c, D::clip_top.address));
  put(c, D::view_width, 320);
  put(c, D::view_height, 200);
  wr32(c, D::clip_left.address, 0);
  wr32(c, D::clip_top.address, 0);
  push16(c, get(c, D::image_draw_word_3));
  push16(c, get(c, D::image_draw_word_3));
  push32(c, get(c, D::draw_page_address));
  c.edx = get(c, D::shown_page_segment);
  put(c, D::draw_page_segment, recomp::dx(c));
  put(c, D::draw_page_address, c.edx << 4);
  GUEST_CALL(c, D::save_vga_write_state, return_point(self, 2));
  CALL_SLOT(D, c, slot::pointer_background, return_point(self, 3));
  if (get(c, D::pointer_shown) != 0) GUEST_CALL(c, D::draw_image_planar, return_point(self, 4));
  GUEST_CALL(c, D::restore_vga_write_state, return_point(self, 5));
  put(c, D::draw_page_address, pop32(c));
  put(c, D::image_draw_word_3, pop16(c));
  put(c, D::image_draw_word_3, pop16(c));
  wr32(c, D::clip_top.address, pop32(c));
  wr32(c, D::clip_left.address, pop32(c));
  put(c, D::view_height, pop16(c));
  put(c, D::view_width, pop16(c));
  put(c, D::image_draw_word_2, pop16(c));
  put(c, D::image_draw_word_1, pop16(c));
  put(c, D::draw_page_segment, pop16(c));
  put(c, D::drawing_setup_word, pop16(c));
  put(c, D::image_draw_dword_2, pop32(c));
  put(c, D::image_draw_dword_1, pop32(c));
  put(c, D::transfer_reload_count, pop16(c));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, D::restore_remap_entries_16_31, return_point(self, 6));
  recomp::guest_return(c);
}

// Windows, from the entry after the suspension test: the image to the
// display layer when the pointer is shown; all registers kept.
void hand_pointer_image_to_display_layer(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::draw_pointer_keeping_vga_state;
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::prepare_pointer_image, return_point(self, 1));
  if (get(c, W::pointer_shown) != 0)
    GUEST_CALL_CDECL(c, W::set_pointer_image, return_point(self, 2), u32{recomp::cx(c)});
  recomp::pop_all_registers(c);
  GUEST_CALL(c, W::restore_remap_entries_16_31, return_point(self, 3));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_pointer_keeping_vga_state(CpuState& c) {
  recomp::function_entry(c, L::draw_pointer_keeping_vga_state);
  if constexpr (L::is_dos) {
    draw_pointer_keeping_vga_state_dos(c);
  } else {
    if (get(c, L::pointer_suspended) != 0) return recomp::guest_return(c);
    hand_pointer_image_to_display_layer(c);
  }
}

void draw_pointer_keeping_vga_state_after_test(CpuState& c) {
  recomp::function_entry(c, Win::draw_pointer_keeping_vga_state_after_test);
  hand_pointer_image_to_display_layer(c);
}

// The animation one step on and the pointer drawn (DOS: onto the page just
// shown, through slots 20 and 0) or handed over (Windows); all registers
// kept.
template <class L>
void draw_pointer_on_shown_page(CpuState& c) {
  constexpr recomp::Routine self = L::draw_pointer_on_shown_page;
  recomp::function_entry(c, self);
  if (get(c, L::pointer_suspended) != 0 || get(c, L::pointer_shown) == 0) return recomp::guest_return(c);
  put(c, L::pointer_animation_counter, (get(c, L::pointer_animation_counter) + 1) & 7);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::prepare_pointer_image, return_point(self, 1));
  if constexpr (L::is_dos) {
    push16(c, get(c, L::draw_page_segment));
    push16(c, get(c, L::draw_page_segment));
    push32(c, get(c, L::svga_draw_base));
    push32(c, get(c, L::draw_page_address));
    const u16 shown = get(c, L::shown_page_segment);
    put(c, L::draw_page_segment, shown);
    put(c, L::draw_page_address, segment_address(shown));
    put(c, L::svga_draw_base, get(c, L::svga_shown_base));
  }
  push16(c, get(c, L::view_width));
  push16(c, get(c, L::view_height));
  if constexpr (L::is_dos) {
    put(c, L::view_width, 320);
    put(c, L::view_height, 200);
    if (get(c, L::standard_drivers_installed) != 1 && get(c, L::pointer_screen_size_flag) != 0 &&
        get(c, L::high_resolution_flag) != 0) {
      put(c, L::view_width, 640);
      put(c, L::view_height, get(c, L::screen_height));
    }
    CALL_SLOT(L, c, slot::pointer_background, return_point(self, 2));
    CALL_SLOT(L, c, slot::draw_image, return_point(self, 3));
  } else {
    if (get(c, L::pointer_overlay_enabled) != 0) {
      put(c, L::view_width, 640);
      put(c, L::view_height, 480);
      put(c, L::pointer_overlay_x, c.eax);
      put(c, L::pointer_overlay_y, c.ebx);
      put(c, L::pointer_overlay_player_type, get(c, L::local_player_type));
      GUEST_CALL_CDECL(c, L::set_pointer_image, return_point(self, 2), u32{recomp::cx(c)});
      put(c, L::pointer_overlay_changed, 1);
    }
  }
  put(c, L::view_height, pop16(c));
  put(c, L::view_width, pop16(c));
  if constexpr (L::is_dos) {
    put(c, L::draw_page_address, pop32(c));
    put(c, L::svga_draw_base, pop32(c));
    put(c, L::draw_page_segment, pop16(c));
    put(c, L::draw_page_segment, pop16(c));
  }
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::restore_remap_entries_16_31, return_point(self, 4));
  recomp::guest_return(c);
}

// AX, BX = the pointer's new top-left corner: the pixels under its old place
// put back when it moved, those under the new place kept when it is shown
// (20 pixels wide from the 4-pixel column, 16 rows cut at row 200), always
// from the shown page. EAX, EBX and ECX kept; write mode 1 and map mask 0x0F
// left.
void update_pointer_background_planar(CpuState& c) {
  using D = Dos;
  recomp::function_entry(c, D::update_pointer_background_planar);
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx;
  const auto leave = [&] {
    c.eax = eax, c.ebx = ebx, c.ecx = ecx;
    recomp::guest_return(c);
  };
  if (get(c, D::pointer_suspended) != 0) return leave();
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  vga::out8(c, vga::graphics_index, 5);
  vga::out8(c, vga::graphics_data, (vga::in8(c, vga::graphics_data) & 0xFC) | 1);
  if (get(c, D::pointer_background_saved) != 0 &&
      (recomp::ax(c) != get(c, D::pointer_background_x) || recomp::bx(c) != get(c, D::pointer_background_y))) {
    c.esi = planar::pointer_background_address;
    c.edi = get(c, D::pointer_background_address);
    c.ecx = get(c, D::pointer_background_rows);
    move_background_rows(c, c.ecx, pointer_row_bytes, planar_row_bytes);
    c.ecx = 0;
    put(c, D::pointer_background_saved, 0);
  }
  if (get(c, D::pointer_background_saved) != 0 || get(c, D::pointer_shown) == 0) return leave();
  if (recomp::ax(c) & 0x8000) c.eax = 0;
  if (recomp::bx(c) & 0x8000) c.ebx = 0;
  put(c, D::pointer_background_x, recomp::ax(c));
  put(c, D::pointer_background_y, recomp::bx(c));
  const i16 column = static_cast<i16>(static_cast<i16>(recomp::ax(c)) >> 2);
  const i32 y = static_cast<i16>(recomp::bx(c));
  c.esi = static_cast<u32>(static_cast<i32>(column));
  c.ebx = c.edx = static_cast<u32>(y);
  c.esi += rd32(c, D::planar_row_offsets + 4 * c.ebx) + segment_address(get(c, D::shown_page_segment));
  put(c, D::pointer_background_address, c.esi);
  c.edi = planar::pointer_background_address;
  i32 rows = pointer_rows;
  if (y >= static_cast<i32>(last_full_row)) {
    rows = static_cast<i32>(screen_rows) - y;
    if (rows <= 0) return leave();
  }
  put(c, D::pointer_background_rows, rows);
  move_background_rows(c, static_cast<u32>(rows), planar_row_bytes, pointer_row_bytes);
  put(c, D::pointer_background_saved, 1);
  leave();
}

// The SVGA counterpart of the interrupt-time pointer: the banked blitters'
// state and the selected bank kept around it.
void draw_pointer_svga(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::draw_pointer_svga;
  recomp::function_entry(c, self);
  if (get(c, D::pointer_suspended) != 0 || get(c, D::svga_driver_index) == vesa_driver)
    return recomp::guest_return(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, D::prepare_pointer_image, return_point(self, 1));
  for (u32 k = 0; k < 5; ++k) push32(c, rd32(c, D::banked_blitter_state + 4 * k));
  push16(c, get(c, D::svga_current_bank));
  push16(c, get(c, D::svga_current_bank));
  put(c, D::svga_current_bank, 0xFFFF);
  push32(c, get(c, D::svga_draw_base));
  put(c, D::svga_draw_base, get(c, D::svga_shown_base));
  push16(c, get(c, D::view_width));
  push16(c, get(c, D::view_height));
  push32(c, rd32(c, D::clip_left.address));
  push32(c, rd32(c, D::clip_top.address));
  put(c, D::view_width, 640);
  put(c, D::view_height, get(c, D::screen_height));
  wr32(c, D::clip_left.address, 0);
  wr32(c, D::clip_top.address, 0);
  CALL_SLOT(D, c, slot::pointer_background, return_point(self, 2));
  if (get(c, D::pointer_shown) != 0) CALL_SLOT(D, c, slot::draw_image_alt, return_point(self, 3));
  wr32(c, D::clip_top.address, pop32(c));
  wr32(c, D::clip_left.address, pop32(c));
  put(c, D::view_height, pop16(c));
  put(c, D::view_width, pop16(c));
  put(c, D::svga_draw_base, pop32(c));
  put(c, D::svga_current_bank, 0xFFFF);
  c.eax = pop32(c) & 0xFF;
  GUEST_CALL(c, D::set_svga_bank, return_point(self, 4));
  for (u32 k = 5; k-- > 0;) wr32(c, D::banked_blitter_state + 4 * k, pop32(c));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, D::restore_remap_entries_16_31, return_point(self, 5));
  recomp::guest_return(c);
}

// The SVGA pointer background: the 16 x 16 pixels held as the pixels of
// image 7462, drawn back through slot 0 onto the page they came from.
void update_pointer_background_svga(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::update_pointer_background_svga;
  recomp::function_entry(c, self);
  if (get(c, D::pointer_suspended) != 0) return recomp::guest_return(c);
  for (const u32 r : {c.eax, c.ebx, c.ecx}) push32(c, r);
  for (u32 k = 0; k < 5; ++k) push32(c, rd32(c, D::capture_block_state + 4 * k));
  push32(c, rd32(c, D::view_width.address));
  push32(c, rd32(c, D::view_height.address));
  put(c, D::view_width, 640);
  c.edx = get(c, D::screen_height);
  put(c, D::view_height, recomp::dx(c));
  if (get(c, D::pointer_background_saved) != 0 &&
      (recomp::ax(c) != get(c, D::pointer_background_x) || recomp::bx(c) != get(c, D::pointer_background_y))) {
    recomp::push_all_registers(c);
    push32(c, get(c, D::svga_draw_base));
    put(c, D::svga_draw_base, get(c, D::pointer_background_target));
    c.eax = get(c, D::pointer_background_x);
    c.ebx = get(c, D::pointer_background_y);
    push16(c, get(c, D::image_table_count));
    push16(c, get(c, D::image_table_count));
    put(c, D::image_table_count, svga_background_image_count);
    recomp::set_cx(c, svga_background_image);
    CALL_SLOT(D, c, slot::draw_image, return_point(self, 1));
    put(c, D::image_table_count, pop16(c));
    put(c, D::image_table_count, pop16(c));
    put(c, D::svga_draw_base, pop32(c));
    recomp::pop_all_registers(c);
    put(c, D::pointer_background_saved, 0);
  }
  if (get(c, D::pointer_background_saved) == 0 && get(c, D::pointer_shown) != 0) {
    if (recomp::ax(c) & 0x8000) c.eax = 0;
    if (recomp::bx(c) & 0x8000) c.ebx = 0;
    put(c, D::pointer_background_x, recomp::ax(c));
    put(c, D::pointer_background_y, recomp::bx(c));
    c.esi = rd32(c, D::image_pointer_table + 4 * svga_background_image) + image_pixels_offset;
    GUEST_CALL(c, D::capture_screen_block_16, return_point(self, 2));
    put(c, D::pointer_background_saved, 1);
    put(c, D::pointer_background_target, get(c, D::svga_draw_base));
  }
  wr32(c, D::view_height.address, pop32(c));
  wr32(c, D::view_width.address, pop32(c));
  for (u32 k = 5; k-- > 0;) wr32(c, D::capture_block_state + 4 * k, pop32(c));
  c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c);
  recomp::guest_return(c);
}

namespace {

// Waits until more than AL timer ticks have passed since the counter's last
// reset, then resets it; AL (0 counts as 1).
template <class L>
void wait_frame_ticks(CpuState& c, u8 minimum) {
  if (minimum == 0) minimum = 1;
  while (get(c, L::frame_tick_counter) <= minimum) {
    if constexpr (L::is_dos) {
      put(c, L::scaler_frame_flag, 1);
      put(c, L::scaler_frame_flag, 0);
    }
    recomp::service_check(c);
  }
  put(c, L::last_frame_ticks, get(c, L::frame_tick_counter));
  put(c, L::frame_tick_counter, 0);
}

template <class L>
void flip_and_wait(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    recomp::push_all_registers(c);
    push32(c, c.eax);
    recomp::set_al(c, get(c, L::pointer_shown));
    push32(c, c.eax);
    put(c, L::pointer_shown, 0);
    GUEST_CALL(c, L::swap_svga_pages, return_point(self, 1));
    c.eax = pop32(c);
    c.interrupts_disabled = 1;
    put(c, L::pointer_shown, recomp::al(c));
    c.eax = 0;
    c.ebx = flip_pointer_y;
    CALL_SLOT(L, c, slot::pointer_background, return_point(self, 2));
    put(c, L::pointer_background_saved, 0);
    CALL_SLOT(L, c, slot::pointer_hand_off, return_point(self, 3));
    c.interrupts_disabled = 0;
    c.eax = pop32(c);
    wait_frame_ticks<L>(c, recomp::al(c));
    recomp::pop_all_registers(c);
  } else {
    recomp::push_all_registers(c);
    CALL_SLOT(L, c, slot::pointer_hand_off, return_point(self, 1));
    GUEST_CALL(c, L::present_frame, return_point(self, 2));
    recomp::pop_all_registers(c);
    wait_frame_ticks<L>(c, recomp::al(c));
    recomp::set_al(c, get(c, L::last_frame_ticks));
  }
  recomp::guest_return(c);
}

}  // namespace

// Slot 23: shows the drawn page (DOS: the SVGA page flip, with the pointer
// handed over to the new page; Windows: the display layer's present) and
// waits more than AL timer ticks. Windows returns the ticks counted in AL.
template <class L>
void flip_svga_pages_and_wait(CpuState& c) {
  flip_and_wait<L>(c, L::flip_svga_pages_and_wait);
}

void flip_svga_pages_and_wait_2(CpuState& c) { flip_and_wait<Win>(c, Win::flip_svga_pages_and_wait_2); }

KOLV_FOR_BOTH_RELEASES(prepare_pointer_image)
KOLV_FOR_BOTH_RELEASES(draw_pointer_keeping_vga_state)
KOLV_FOR_BOTH_RELEASES(draw_pointer_on_shown_page)
KOLV_FOR_BOTH_RELEASES(flip_svga_pages_and_wait)

}  // namespace kolv
