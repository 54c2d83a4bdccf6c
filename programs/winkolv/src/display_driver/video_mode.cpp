// The video mode and the display's timing: the BIOS mode saved once and
// restored, text mode, the unchained 320 x 200 mode with its two pages, the
// measurement of a horizontal blanking and the vertical-blank waits that
// count with it. The Windows copies stand the display layer in for the BIOS
// and the VGA. Also the camera clamp, which lies in this module.
#include "display_driver/driver.h"
#include "display_driver/video_mode.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

// The BIOS data area's word of the CRTC base port (0x3D4 on colour adapters).
constexpr u32 bios_crtc_base_port = 0x463;
constexpr u32 poll_limit = 0xFFFF;
constexpr u16 low_resolution_shown_segment = 0xA001, restarted_shown_segment = 0xA000, drawn_segment = 0xA402;
constexpr u32 crtc_offset_82_bytes = 0x2913;  // CRTC index 13h = 29h: rows of 82 bytes
constexpr u32 low_resolution_pointer_values[4] = {52, 146, 43, 274};

template <class L>
void store_display_mode_values(CpuState& c, u32 second_offset, const u32 (&pointer_values)[4]) {
  recomp::wr32(c, L::display_mode_offsets, 0);
  recomp::wr32(c, L::display_mode_offsets + 4, second_offset);
  for (u32 k = 0; k < 4; ++k) recomp::wr32(c, L::pointer_area_values + 4 * k, pointer_values[k]);
}

// Reads the status port until `bit` reads `set`.
void poll_until(CpuState& c, u16 port, u8 bit, bool set) {
  while (((vga::in8(c, port) & bit) != 0) != set) recomp::service_check(c);
}

// The loop of LOOPNZ over the status port: reads while bit 0 is set,
// counting ECX down once a read; false when the count ran out with the bit
// still set.
bool poll_blanking_counted(CpuState& c, u16 port) {
  for (;; recomp::service_check(c)) {
    const bool set = (vga::in8(c, port) & vga::display_disabled) != 0;
    --c.ecx;
    if (!set) return true;
    if (c.ecx == 0) return false;
  }
}

}  // namespace

template <class L>
void enter_text_mode(CpuState& c) {
  constexpr recomp::Routine self = L::enter_text_mode;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::save_video_mode, return_point(self, 1));
    recomp::set_ax(c, 0x0002);
    recomp::raise_software_interrupt(c, 0x10);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::save_video_mode, return_point(self, 1));
    recomp::set_al(c, 2);
    GUEST_CALL(c, L::set_video_mode_win, return_point(self, 2));
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Only the first call counts. DOS: the BIOS's mode. Windows: the caller's
// AL, the BIOS call's place taken by an empty routine; all registers kept.
template <class L>
void save_video_mode(CpuState& c) {
  constexpr recomp::Routine self = L::save_video_mode;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    if (get(c, L::saved_video_mode) == 0) {
      recomp::set_ah(c, 0x0F);
      recomp::raise_software_interrupt(c, 0x10);
      put(c, L::saved_video_mode, recomp::al(c));
    }
  } else {
    const u8 mode = recomp::al(c);
    recomp::push_all_registers(c);
    if (get(c, L::saved_video_mode) == 0) {
      GUEST_CALL(c, L::get_video_mode_win, return_point(self, 1));
      put(c, L::saved_video_mode, mode);
    }
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

template <class L>
void restore_video_mode(CpuState& c) {
  constexpr recomp::Routine self = L::restore_video_mode;
  recomp::function_entry(c, self);
  const u8 saved = get(c, L::saved_video_mode);
  recomp::set_al(c, saved != 0 ? saved : 2);
  if constexpr (L::is_dos) {
    recomp::set_ah(c, 0);
    recomp::raise_software_interrupt(c, 0x10);
  } else {
    GUEST_CALL(c, L::set_video_mode_win, return_point(self, 1));
  }
  recomp::guest_return(c);
}

template <class L>
void init_low_resolution_display(CpuState& c) {
  constexpr recomp::Routine self = L::init_low_resolution_display;
  recomp::function_entry(c, self);
  put(c, L::display_initialised, 1);
  GUEST_CALL(c, L::save_video_mode, return_point(self, 1));
  GUEST_CALL(c, L::set_unchained_vga_mode, return_point(self, 2));
  if constexpr (L::is_dos) {
    put(c, L::shown_page_segment, low_resolution_shown_segment);
    c.eax = drawn_segment;
    put(c, L::draw_page_segment, drawn_segment);
    put(c, L::draw_page_address, segment_address(drawn_segment));
  } else {
    put(c, L::shown_page_buffer, get(c, L::frame_buffer));
    c.eax = get(c, L::frame_buffer_copy);
    put(c, L::draw_page_buffer, c.eax);
    put(c, L::draw_page_address, c.eax);
  }
  GUEST_CALL(c, L::clear_both_pages, return_point(self, 3));
  if constexpr (L::is_dos) vga::out16(c, vga::crtc_index, crtc_offset_82_bytes);
  store_display_mode_values<L>(c, 0, low_resolution_pointer_values);
  if constexpr (L::is_dos) GUEST_CALL(c, L::measure_display_refresh, return_point(self, 4));
  recomp::guest_return(c);
}

void restart_planar_display(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::restart_planar_display;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (get(c, D::display_reset_suppressed) == 0) {
    GUEST_CALL(c, D::save_video_mode, return_point(self, 1));
    GUEST_CALL(c, D::set_unchained_vga_mode, return_point(self, 2));
    put(c, D::shown_page_segment, restarted_shown_segment);
    put(c, D::draw_page_segment, drawn_segment);
    put(c, D::draw_page_address, segment_address(drawn_segment));
    const u16 drawn = get(c, D::draw_page_segment);
    put(c, D::draw_page_segment, get(c, D::shown_page_segment));
    GUEST_CALL(c, D::clear_wide_planar_page, return_point(self, 3));
    put(c, D::draw_page_segment, drawn);
    GUEST_CALL(c, D::clear_wide_planar_page, return_point(self, 4));
    vga::out16(c, vga::crtc_index, crtc_offset_82_bytes);
    GUEST_CALL(c, D::init_mouse_dos, return_point(self, 5));
    c.eax = 8, c.ecx = 8, c.edx = 1592;  // the vertical pointer range, 1/8 pixels
    GUEST_CALL(c, D::call_mouse_driver, return_point(self, 6));
    put(c, D::pointer_offset_x, 0);
    put(c, D::pointer_offset_y, 0);
    recomp::wr32(c, D::camera_x.address, recomp::rd32(c, D::camera_x.address) & 0xFFFC);
    recomp::wr8(c, D::drawing_x_shift.address, 0);
    for (u32 i = 0; i < 768; i += 4) recomp::wr32(c, D::palette_buffer + i, recomp::rd32(c, D::planar_display_palette + i));
    GUEST_CALL(c, D::upload_palette, return_point(self, 7));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The page drawn into, from its address rounded down to 256 bytes; EAX,
// ECX, EDX and EDI kept.
void clear_wide_planar_page(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::clear_wide_planar_page;
  recomp::function_entry(c, self);
  for (const u32 r : {c.eax, c.ecx, c.edx, c.edi}) push32(c, r);
  c.edi = segment_address(get(c, D::draw_page_segment)) & 0xFFF00;
  CALL_SLOT(D, c, slot::begin_direct_drawing, return_point(self, 1));
  vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
  c.eax = 0;
  c.ecx = planar_page_bytes / 4;
  recomp::store_string(c, 4, 1);
  c.edi = pop32(c), c.edx = pop32(c), c.ecx = pop32(c), c.eax = pop32(c);
  recomp::guest_return(c);
}

// Image 0 from the game's built-in image when the table has none.
void install_default_image(CpuState& c) {
  using D = Dos;
  recomp::function_entry(c, D::install_default_image);
  const u32 first = recomp::rd32(c, D::image_pointer_table);
  if (first == 0xFFFFFFFFu || first == 0) {
    const u32 destination = get(c, D::graphics_block_base);
    recomp::wr32(c, D::image_pointer_table, destination);
    for (u32 i = 0; i < 192; ++i) recomp::wr8(c, destination + i, recomp::rd8(c, D::default_image_data + i));
  }
  recomp::guest_return(c);
}

// DOS: counts the polls of one horizontal blanking, with interrupts off.
// A count that would come out as 0 (a blanking of 65,535 polls or more, or a
// product that wraps) is kept at 1, so that the waits never count through
// the whole of ECX. ECX and EDX changed, EAX kept.
template <class L>
void measure_display_refresh(CpuState& c) {
  recomp::function_entry(c, L::measure_display_refresh);
  if constexpr (L::is_dos) {
    const u32 eax = c.eax;
    const u16 port = static_cast<u16>((recomp::rd16(c, bios_crtc_base_port) & 0xFF00) |
                                      ((recomp::rd16(c, bios_crtc_base_port) + 6) & 0xFF));
    c.edx = port;
    poll_until(c, port, vga::vertical_retrace, true);
    poll_until(c, port, vga::vertical_retrace, false);
    c.ecx = poll_limit;
    c.interrupts_disabled = 1;
    if (!poll_blanking_counted(c, port)) {
      put(c, L::display_timing_failed, 1);
      c.interrupts_disabled = 0;
    } else {
      c.ecx = poll_limit;
      poll_until(c, port, vga::display_disabled, true);
      poll_blanking_counted(c, port);
      c.interrupts_disabled = 0;
      const u16 count = static_cast<u16>((0u - recomp::cx(c)) << 2);
      put(c, L::blank_poll_count, count != 0 ? count : 1);
      put(c, L::display_timing_failed, 0);
    }
    c.eax = eax;
  }
  recomp::guest_return(c);
}

namespace {

// Returns inside a vertical blank: a blanking that lasts longer than
// `blank_poll_count` polls. EAX, ECX and EDX kept.
template <class L>
void wait_for_vertical_blank_body(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  for (const u32 r : {c.eax, c.ecx, c.edx}) push32(c, r);
  if constexpr (L::is_dos) {
    c.edx = vga::input_status;
    if (get(c, L::display_timing_failed) != 1) {
      c.ecx = poll_limit;
      poll_blanking_counted(c, vga::input_status);
    }
    for (;; recomp::service_check(c)) {
      c.ecx = get(c, L::blank_poll_count);
      poll_until(c, vga::input_status, vga::display_disabled, true);
      if (!poll_blanking_counted(c, vga::input_status)) break;
    }
  } else {
    GUEST_CALL(c, L::wait_vertical_blank_win, return_point(self, 1));
  }
  c.edx = pop32(c), c.ecx = pop32(c), c.eax = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void wait_for_vertical_blank(CpuState& c) {
  wait_for_vertical_blank_body<L>(c, L::wait_for_vertical_blank);
}

// The same code at a second address (another slot).
template <class L>
void wait_for_vertical_blank_2(CpuState& c) {
  wait_for_vertical_blank_body<L>(c, L::wait_for_vertical_blank_2);
}

// The display layer's vertical-blank wait, with its window serviced; all
// registers kept.
void wait_vertical_blank_win(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::wait_vertical_blank_win;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL_CDECL(c, W::service_frame, return_point(self, 1), 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS: mode 13h unchained (four planes, byte addressing) with a black
// palette; interrupts are off for the register changes and on at the end.
// Each change is a read-modify-write of what the BIOS mode set left.
template <class L>
void set_unchained_vga_mode(CpuState& c) {
  constexpr recomp::Routine self = L::set_unchained_vga_mode;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    recomp::set_ax(c, 0x0013);
    recomp::raise_software_interrupt(c, 0x10);
    GUEST_CALL(c, L::measure_display_refresh, return_point(self, 1));
    GUEST_CALL(c, L::set_black_palette, return_point(self, 2));
    c.interrupts_disabled = 1;
    const auto change = [&c](u16 index_port, u32 index, u32 keep, u32 set) {
      const u8 value = vga::read_register(c, index_port, index);
      recomp::set_al(c, (value & keep) | set);
      vga::out8(c, static_cast<u16>(index_port + 1), recomp::al(c));
    };
    change(vga::sequencer_index, 4, 0xF3, 0x04);  // chain 4 and odd/even off
    change(vga::graphics_index, 5, 0xEF, 0);      // host odd/even off
    change(vga::graphics_index, 6, 0xFD, 0);      // chain odd/even off
    change(vga::crtc_index, 0x14, 0xBF, 0);       // double-word addressing off
    change(vga::crtc_index, 0x17, 0xFF, 0x40);    // byte addressing
    c.edx = vga::crtc_data;
    c.interrupts_disabled = 0;
  }
  recomp::guest_return(c);
}

// AX, BX = a camera position: kept inside the map for the view of the
// current resolution (16-bit, signed compares); the result also goes to the
// clamped position globals (the placement point's words).
template <class L>
void clamp_camera_position(CpuState& c) {
  recomp::function_entry(c, L::clamp_camera_position);
  if (recomp::ax(c) & 0x8000) c.eax = 0;
  if (recomp::bx(c) & 0x8000) c.ebx = 0;
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u16 view_width = high ? 544 : 272;
  const u16 height_limit = high ? static_cast<u16>(get(c, L::screen_height) - 32) : 183;
  const u16 height_step = high ? height_limit : 184;
  const u16 map_width = get(c, L::map_pixel_width), map_height = get(c, L::map_pixel_height);
  u16 x = recomp::ax(c), y = recomp::bx(c);
  if (static_cast<i16>(map_width - x) <= static_cast<i16>(view_width)) x = static_cast<u16>(map_width - view_width);
  put(c, L::placement_point_x, x);
  if (static_cast<i16>(map_height - y) <= static_cast<i16>(height_limit)) y = static_cast<u16>(map_height - height_step);
  put(c, L::placement_point_y, y);
  recomp::set_ax(c, get(c, L::placement_point_x));
  recomp::set_bx(c, get(c, L::placement_point_y));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(enter_text_mode)
KOLV_FOR_BOTH_RELEASES(save_video_mode)
KOLV_FOR_BOTH_RELEASES(restore_video_mode)
KOLV_FOR_BOTH_RELEASES(init_low_resolution_display)
KOLV_FOR_BOTH_RELEASES(measure_display_refresh)
KOLV_FOR_BOTH_RELEASES(wait_for_vertical_blank)
KOLV_FOR_BOTH_RELEASES(wait_for_vertical_blank_2)
KOLV_FOR_BOTH_RELEASES(set_unchained_vga_mode)
KOLV_FOR_BOTH_RELEASES(clamp_camera_position)

}  // namespace kolv
