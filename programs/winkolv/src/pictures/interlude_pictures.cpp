// The interlude pictures: in the automatic mode every third call between
// levels shows a picture for a long while (the DOS release a second one
// after it, unless the interlude flag alone enabled it), then leaves the
// screen black. The disc prompt's picture is decoded from the copy the game
// keeps in memory, so it shows while the disc is out, with its palette at
// once.
#include "pictures/interlude_pictures.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u8 fade_steps = 3;
constexpr u8 pictures_every = 3;
constexpr u32 palette_entries = 256;
constexpr u32 palette_bytes = 768;
constexpr u16 settle_frames = 3;
constexpr u16 first_picture_frames = 8192;
constexpr u16 second_picture_frames = 1050;
constexpr u32 page_control_slot = 20;
constexpr u16 low_resolution_width = 320;
constexpr u16 low_resolution_height = 200;

// The display settle step of every picture screen: the pointer is hidden
// and the display given time to finish what it shows. `site` and `site + 1`
// are the return points of its calls.
template <class L>
[[nodiscard]] bool settle_display(CpuState& c, recomp::Routine self, u32 site) {
  put(c, L::display_live_flag, 0);
  if constexpr (L::is_dos) {
    c.esp -= 2;
    recomp::wr16(c, c.esp, recomp::cx(c));
    recomp::set_cx(c, settle_frames);
    GUEST_CALL_OR(c, L::wait_display_frames, return_point(self, site), false);
    recomp::set_cx(c, recomp::rd16(c, c.esp));
    c.esp += 2;
    GUEST_GO_ON_OR(call_slot<L>(c, page_control_slot, return_point(self, site + 1)), false);
    put(c, L::pointer_background_saved, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self, site), false);
    GUEST_CALL_OR(c, L::present_frame_twice, return_point(self, site + 1), false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// Fades the display to black and leaves the black palette on it.
template <class L>
[[nodiscard]] bool fade_to_black(CpuState& c, recomp::Routine self, u32 site) {
  recomp::set_ah(c, fade_steps);
  GUEST_CALL_OR(c, L::fade_out_to_black, return_point(self, site), false);
  GUEST_CALL_OR(c, L::set_black_palette, return_point(self, site + 1), false);
  return true;
}

// Shows the drawn page: the render driver's show call, then the copy to the
// display (the Windows release keeps a copy of the screen for redrawing).
template <class L>
[[nodiscard]] bool show_page(CpuState& c, recomp::Routine self, u32 site) {
  c.eax = 0;
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, site)), false);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::copy_page_through_driver, return_point(self, site + 1), false);
  } else {
    recomp::push_all_registers(c);
    put(c, L::keep_screen_copy, 1);
    GUEST_CALL_OR(c, L::present_picture_win, return_point(self, site + 1), false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// Loads a picture file, shows it, fades its palette in and keeps it on the
// screen for `frames` (the frame wait's count).
template <class L>
[[nodiscard]] bool show_picture_file(CpuState& c, recomp::Routine self, u32 name, u16 frames, u32 site) {
  c.edx = name;
  if constexpr (!L::is_dos) put(c, L::picture_screen_path_flag, 1);
  GUEST_CALL_OR(c, L::load_lbm_picture, return_point(self, site), false);
  if constexpr (!L::is_dos) put(c, L::picture_screen_path_flag, 0);
  GUEST_GO_ON_OR(show_page<L>(c, self, site + 1), false);
  c.esi = L::game_screen_palette;
  recomp::set_ax(c, palette_entries);
  GUEST_CALL_OR(c, L::fade_to_palette_and_wait, return_point(self, site + 3), false);
  recomp::set_cx(c, frames);
  GUEST_CALL_OR(c, L::wait_display_frames, return_point(self, site + 4), false);
  return true;
}

}  // namespace

template <class L>
void show_interlude_pictures(CpuState& c) {
  constexpr recomp::Routine self = L::show_interlude_pictures;
  recomp::function_entry(c, self);
  if (get(c, L::interlude_flag_a) == 0 && get(c, L::leave_after_mission) == 0) return recomp::guest_return(c);
  const u8 count = static_cast<u8>(get(c, L::interlude_picture_counter) + 1);
  put(c, L::interlude_picture_counter, count);
  if (count != pictures_every) return recomp::guest_return(c);
  put(c, L::interlude_picture_counter, 0);

  if (!settle_display<L>(c, self, 1)) return;
  if (!fade_to_black<L>(c, self, 4)) return;
  if (!show_picture_file<L>(c, self, L::interlude_picture_name, first_picture_frames, 6)) return;
  if (!fade_to_black<L>(c, self, 11)) return;
  if constexpr (L::is_dos) {
    // With the interlude flag set only the first picture shows; the second
    // stays on the screen.
    if (get(c, L::interlude_flag_a) == 0 &&
        !show_picture_file<L>(c, self, L::second_interlude_picture_name, second_picture_frames, 13))
      return;
  }
  recomp::guest_return(c);
}

void show_disc_prompt_picture(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::show_disc_prompt_picture;
  recomp::function_entry(c, self);
  const u16 view_height = get(c, L::view_height);
  const u8 high_resolution = get(c, L::high_resolution_flag);
  if (!settle_display<L>(c, self, 1)) return;
  if (!fade_to_black<L>(c, self, 4)) return;
  recomp::wr8(c, L::quiet_mode_switch_flag, 0);
  GUEST_CALL(c, L::switch_to_low_resolution, return_point(self, 6));
  put(c, L::view_width, low_resolution_width);
  put(c, L::view_height, low_resolution_height);

  // The decoder's chunk search reads the picture's length from the file
  // length of the data layer.
  const u32 file_length = get(c, L::data_file_size);
  put(c, L::data_file_size, L::two_button_picture_size);
  c.esi = L::prompt_picture_data;
  c.edi = L::game_screen_palette;
  GUEST_CALL(c, L::decode_ilbm_picture, return_point(self, 7));
  put(c, L::data_file_size, file_length);
  if (c.cf) return recomp::enter_guest_function(c, L::data_file_error_exit.address);

  if (!show_page<L>(c, self, 8)) return;
  c.esi = L::game_screen_palette;
  c.edi = L::working_palette;
  for (u32 k = 0; k < palette_bytes; k += 4) recomp::wr32(c, c.edi + k, recomp::rd32(c, c.esi + k));
  c.esi += palette_bytes;
  c.edi += palette_bytes;
  c.ecx = 0;
  GUEST_CALL(c, L::upload_palette, return_point(self, 10));
  put(c, L::high_resolution_flag, high_resolution);
  put(c, L::view_height, view_height);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(show_interlude_pictures)

}  // namespace kolv
