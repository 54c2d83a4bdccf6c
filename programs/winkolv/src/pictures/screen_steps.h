// The steps that the loading, picture, level complete and level failed
// screens share: the display settle, the page shown, the banner, the fade in
// of the picture's palette, the music stop, centred titles and the per
// release names of a few display bytes. Each step is a helper that calls:
// it returns whether the screen goes on, and its calls return at the call
// sites `site`, `site + 1`, ... of the screen that runs it.
#pragma once

#include "display_driver/driver.h"
#include "layout/layout.h"

namespace kolv::screen_steps {

inline constexpr u16 settle_frames = 3;
inline constexpr u32 page_control_slot = 20;
inline constexpr u16 low_resolution_width = 320;
inline constexpr u16 low_resolution_height = 200;
inline constexpr u8 black_fade_steps = 3;
inline constexpr u32 palette_entries = 256;
inline constexpr u32 palette_bytes = 768;
inline constexpr u16 banner_x = 120;
inline constexpr u16 banner_y = 132;
inline constexpr u16 banner_image = 49;
inline constexpr u32 title_bytes = 20;
inline constexpr u32 music_slot = 0;
inline constexpr u32 music_fade_seconds = 2;

// Set once a loading picture or a faded-in picture screen is up (the DOS
// tick blinks the banner then), and the display byte cleared with the
// pointer's: each release declares them under its own name.
template <class L>
constexpr recomp::Global<u8> loading_banner_flag = L::is_dos ? L::blink_enabled : L::saved_game_level_byte;
template <class L>
constexpr recomp::Global<u8> frame_ready_flag = L::is_dos ? L::pointer_background_saved : L::level_byte_4e15b3;
// The background step of every waiting loop.
template <class L>
constexpr recomp::Routine wait_service_step = L::is_dos ? L::hotspot_prepoll : L::check_quit_and_link;

template <class L>
void set_low_resolution_view(CpuState& c) {
  put(c, L::view_width, low_resolution_width);
  put(c, L::view_height, low_resolution_height);
}

// The pointer is hidden and the display given time to finish what it shows.
template <class L>
[[nodiscard]] bool settle_display(CpuState& c, recomp::Routine self, u32 site) {
  put(c, L::pointer_visible_flag, 0);
  if constexpr (L::is_dos) {
    c.esp -= 2;
    recomp::wr16(c, c.esp, recomp::cx(c));
    recomp::set_cx(c, settle_frames);
    GUEST_CALL_OR(c, L::wait_display_frames, recomp::return_point(self, site), false);
    recomp::set_cx(c, recomp::rd16(c, c.esp));
    c.esp += 2;
    GUEST_GO_ON_OR(call_slot<L>(c, page_control_slot, recomp::return_point(self, site + 1)), false);
    put(c, frame_ready_flag<L>, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::clear_mouse_flag, recomp::return_point(self, site), false);
    GUEST_CALL_OR(c, L::present_frame_twice, recomp::return_point(self, site + 1), false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// Fades the display to black.
template <class L>
[[nodiscard]] bool fade_to_black(CpuState& c, recomp::Routine self, u32 site) {
  recomp::set_ah(c, black_fade_steps);
  GUEST_CALL_OR(c, L::fade_out_to_black, recomp::return_point(self, site), false);
  return true;
}

// Switches to the 320 x 200 picture mode without a fade of its own.
template <class L>
[[nodiscard]] bool switch_to_picture_mode(CpuState& c, recomp::Routine self, u32 site) {
  recomp::wr8(c, L::mode_switch_no_fade_flag, 0);
  GUEST_CALL_OR(c, L::switch_to_low_resolution, recomp::return_point(self, site), false);
  return true;
}

// The render driver's show call, then the copy to the display (the Windows
// release keeps a copy of the screen for redrawing). Two call sites.
template <class L>
[[nodiscard]] bool show_page(CpuState& c, recomp::Routine self, u32 site) {
  c.eax = 0;
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, recomp::return_point(self, site)), false);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::copy_page_through_driver, recomp::return_point(self, site + 1), false);
  } else {
    recomp::push_all_registers(c);
    put(c, L::keep_screen_copy, 1);
    GUEST_CALL_OR(c, L::present_picture_win, recomp::return_point(self, site + 1), false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// Draws image `image` at x, y through the render driver.
template <class L>
[[nodiscard]] bool draw_image(CpuState& c, u16 x, u16 y, u16 image, u32 return_address) {
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::set_cx(c, image);
  return call_slot<L>(c, slot::draw_image, return_address);
}

// The loading banner: the screen under it kept for the blink (the Windows
// routines only set its position), the banner drawn, its image kept. Three
// call sites.
template <class L>
[[nodiscard]] bool draw_banner(CpuState& c, recomp::Routine self, u16 image, u32 site) {
  GUEST_CALL_OR(c, L::save_loading_banner_background, recomp::return_point(self, site), false);
  GUEST_GO_ON_OR(draw_image<L>(c, banner_x, banner_y, image, recomp::return_point(self, site + 1)), false);
  GUEST_CALL_OR(c, L::save_loading_banner_image, recomp::return_point(self, site + 2), false);
  return true;
}

// Fades the palette of the picture just decoded in.
template <class L>
[[nodiscard]] bool fade_in_picture(CpuState& c, recomp::Routine self, u32 site) {
  c.esi = L::picture_palette;
  recomp::set_ax(c, palette_entries);
  GUEST_CALL_OR(c, L::fade_to_palette_and_wait, recomp::return_point(self, site), false);
  return true;
}

// The music fades out over two seconds (DOS) or stops (Windows).
template <class L>
[[nodiscard]] bool stop_music(CpuState& c, recomp::Routine self, u32 site) {
  if constexpr (L::is_dos) {
    c.eax = music_slot;
    c.edx = music_fade_seconds;
    GUEST_CALL_OR(c, L::fade_music_sequence_dos, recomp::return_point(self, site), false);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::stop_music_win, {music_slot, music_fade_seconds},
                                            recomp::return_point(self, site)),
                   false);
  }
  return true;
}

// Copies the current level's 20-byte title into the title buffer.
template <class L>
void copy_level_title(CpuState& c, u32 title) {
  for (u32 k = 0; k < title_bytes; ++k) recomp::wr8(c, L::level_title_buffer + k, recomp::rd8(c, title + k));
}

// Draws the text at `text` in the large screen font centred on `centre`
// at y: the halved width is a 15-bit value. Two call sites.
template <class L>
[[nodiscard]] bool draw_centred_title(CpuState& c, recomp::Routine self, u32 text, u32 centre, u32 y, u32 site) {
  c.esi = text;
  GUEST_CALL_OR(c, L::measure_screen_text_large, recomp::return_point(self, site), false);
  c.eax = centre - (recomp::ax(c) >> 1);
  c.ebx = y;
  c.esi = text;
  GUEST_CALL_OR(c, L::draw_screen_text_large, recomp::return_point(self, site + 1), false);
  return true;
}

}  // namespace kolv::screen_steps
