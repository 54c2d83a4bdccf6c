// The disc prompt. It shows its panel over whatever picture is on the
// screen (switching to the 320 x 200 mode first unless a picture screen is
// already up), with the quit button on the left and the retry button on the
// right, and waits for a click or a key. Retry puts the pointer and, when
// nothing else will, the prompt's picture back; quit ends the game. Before
// the sound layer, the mouse and the keyboard are up, during a movie, or
// while the game core blocks it, there is no prompt and the caller reports
// the failure as it would without a disc.
#include "pictures/disc_prompt.h"

#include "display_driver/driver.h"

namespace kolv {

using L = Dos;
using recomp::return_point;

namespace {

constexpr u8 fade_steps = 3;
constexpr u16 page_frames = 3;
constexpr u32 page_control_slot = 20;
constexpr u16 low_resolution_width = 320;
constexpr u16 low_resolution_height = 200;
constexpr u8 any_button = 7;
// The pointer's two offset words.
constexpr auto pointer_offset_a = L::screen_word_4d67d6;
constexpr auto pointer_offset_b = L::screen_word_4d67d8;

// The buttons' rectangles in pointer coordinates, inclusive.
struct Rectangle {
  u16 left, top, right, bottom;
  bool contains(u16 x, u16 y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Rectangle quit_button{104, 111, 138, 123};
constexpr Rectangle retry_button{162, 111, 197, 123};

// Keys that answer the prompt.
constexpr u8 retry_key = 111;
constexpr u8 enter_key = 13;
constexpr u8 escape_key = 27;

// Hides the pointer, lets the display run three frames and hands the page
// over to the driver; CX is kept throughout.
[[nodiscard]] bool wait_three_frames_and_page(CpuState& c, recomp::Routine self, u32 site) {
  put(c, L::display_live_flag, 0);
  const u16 cx = recomp::cx(c);
  c.esp -= 2;
  recomp::wr16(c, c.esp, cx);
  recomp::set_cx(c, page_frames);
  GUEST_CALL_OR(c, L::wait_display_frames, return_point(self, site), false);
  recomp::set_cx(c, recomp::rd16(c, c.esp));
  c.esp += 2;
  GUEST_GO_ON_OR(call_slot<L>(c, page_control_slot, return_point(self, site + 1)), false);
  recomp::set_cx(c, cx);
  put(c, L::pointer_background_saved, 0);
  return true;
}

// Polls the pointer until no button is down.
[[nodiscard]] bool wait_for_buttons_up(CpuState& c, recomp::Routine self, u32 site) {
  for (;;) {
    GUEST_CALL_OR(c, L::read_mouse_state, return_point(self, site), false);
    if ((get(c, L::mouse_buttons) & any_button) == 0) return true;
    recomp::service_check(c);
  }
}

enum class Answer { retry, quit, unwound };

// Waits for the player's answer: a button pressed over one of the two
// rectangles, or one of the three keys.
Answer wait_for_answer(CpuState& c, recomp::Routine self, u32 site) {
  for (;;) {
    GUEST_CALL_OR(c, L::read_mouse_state, return_point(self, site), Answer::unwound);
    if ((get(c, L::mouse_buttons) & any_button) != 0) {
      const u16 x = get(c, L::mouse_x), y = get(c, L::mouse_y);
      if (quit_button.contains(x, y)) return Answer::quit;
      if (retry_button.contains(x, y)) return Answer::retry;
    }
    GUEST_CALL_OR(c, L::take_key_press, return_point(self, site + 1), Answer::unwound);
    if (c.cf) {
      const u8 key = recomp::al(c);
      if (key == retry_key || key == enter_key) return Answer::retry;
      if (key == escape_key) return Answer::quit;
    }
    recomp::service_check(c);
  }
}

// The view height and the display mode flag kept on the guest stack for
// the way out, under the registers saved on entry.
void push_screen_state(CpuState& c) {
  c.esp -= 2;
  recomp::wr16(c, c.esp, get(c, L::view_height));
  put(c, L::disc_prompt_redisplay_byte, 0);
  c.esp -= 2;
  recomp::wr16(c, c.esp, get(c, L::high_resolution_flag));
}

void pop_screen_state(CpuState& c) {
  put(c, L::high_resolution_flag, static_cast<u8>(recomp::rd16(c, c.esp)));
  c.esp += 2;
  put(c, L::view_height, recomp::rd16(c, c.esp));
  c.esp += 2;
}

void return_answer(CpuState& c, u32 answer) {
  pop_screen_state(c);
  recomp::pop_all_registers(c);
  c.eax = answer;
  recomp::guest_return(c);
}

}  // namespace

void prompt_for_game_disc(CpuState& c) {
  constexpr recomp::Routine self = L::prompt_for_game_disc;
  recomp::function_entry(c, self);
  if (get(c, L::disc_prompt_block_flag) != 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  push_screen_state(c);

  if (get(c, L::picture_screen_no_fade_flag) == 0) {
    recomp::set_ah(c, fade_steps);
    GUEST_CALL(c, L::fade_out_to_black, return_point(self, 1));
    if (!wait_three_frames_and_page(c, self, 2)) return;
    GUEST_CALL(c, L::set_black_palette, return_point(self, 4));
    recomp::wr8(c, L::quiet_mode_switch_flag, 1);
    GUEST_CALL(c, L::switch_to_low_resolution, return_point(self, 5));
    recomp::wr8(c, L::quiet_mode_switch_flag, 0);
    if (!wait_three_frames_and_page(c, self, 6)) return;
    put(c, L::view_width, low_resolution_width);
    put(c, L::view_height, low_resolution_height);
  }
  put(c, L::blink_enabled, 0);

  if (get(c, L::movie_playing_flag) != 0 || get(c, L::game_sound_started) == 0 ||
      get(c, L::devices_ready_flag) == 0) {
    put(c, L::file_abort_flag, 1);
    return return_answer(c, 0);
  }

  GUEST_CALL(c, L::prepare_vga_page_dos, return_point(self, 8));
  GUEST_CALL(c, L::save_and_set_prompt_pointer, return_point(self, 9));
  GUEST_CALL(c, L::draw_prompt_buttons_up, return_point(self, 10));
  GUEST_CALL(c, L::show_disc_prompt_panel, return_point(self, 11));
  put(c, L::display_live_flag, 1);
  // A button held when the prompt opens doesn't answer it.
  if (!wait_for_buttons_up(c, self, 12)) return;

  const Answer answer = wait_for_answer(c, self, 13);
  if (answer == Answer::unwound) return;
  if (answer == Answer::quit) {
    GUEST_CALL(c, L::draw_prompt_left_pressed, return_point(self, 15));
    GUEST_CALL(c, L::show_disc_prompt_panel, return_point(self, 16));
    if (!wait_three_frames_and_page(c, self, 17)) return;
    return recomp::enter_guest_function(c, L::fatal_file_error_exit.address);
  }

  GUEST_CALL(c, L::draw_prompt_right_pressed, return_point(self, 19));
  GUEST_CALL(c, L::show_disc_prompt_panel, return_point(self, 20));
  if (!wait_three_frames_and_page(c, self, 21)) return;
  if (!wait_for_buttons_up(c, self, 23)) return;
  GUEST_CALL(c, L::restore_pointer_shape, return_point(self, 24));
  if (get(c, L::disc_prompt_redisplay_byte) == 0) {
    put(c, L::picture_screen_redisplay_flag, 1);
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::show_disc_prompt_picture, return_point(self, 25));
    // The probe's own device error must not count for the caller's retry.
    recomp::push32(c, get(c, L::critical_error_flag));
    GUEST_CALL(c, L::probe_game_disc_dos, return_point(self, 26));
    put(c, L::critical_error_flag, recomp::pop32(c));
    recomp::pop_all_registers(c);
    put(c, L::picture_screen_redisplay_flag, 0);
  }
  put(c, L::file_abort_flag, 0);
  return_answer(c, 1);
}

void show_disc_prompt_panel(CpuState& c) {
  constexpr recomp::Routine self = L::show_disc_prompt_panel;
  recomp::function_entry(c, self);
  if (!wait_three_frames_and_page(c, self, 1)) return;
  const u16 cx = recomp::cx(c);
  CALL_SLOT(L, c, slot::begin_direct_drawing, return_point(self, 3));
  GUEST_CALL(c, L::show_prompt_panel_image, return_point(self, 4));
  recomp::set_cx(c, cx);
  put(c, L::display_live_flag, 1);
  recomp::guest_return(c);
}

void save_and_set_prompt_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::save_and_set_prompt_pointer;
  recomp::function_entry(c, self);
  if (!wait_three_frames_and_page(c, self, 1)) return;
  put(c, L::saved_pointer_image, get(c, L::pointer_image));
  put(c, L::saved_pointer_offset_a, get(c, pointer_offset_a));
  put(c, L::saved_pointer_offset_b, get(c, pointer_offset_b));
  put(c, pointer_offset_a, 0);
  put(c, pointer_offset_b, 0);
  put(c, L::pointer_image, L::prompt_pointer_image);
  put(c, L::display_live_flag, 1);
  recomp::guest_return(c);
}

void restore_pointer_shape(CpuState& c) {
  constexpr recomp::Routine self = L::restore_pointer_shape;
  recomp::function_entry(c, self);
  if (!wait_three_frames_and_page(c, self, 1)) return;
  put(c, L::pointer_image, get(c, L::saved_pointer_image));
  put(c, pointer_offset_a, get(c, L::saved_pointer_offset_a));
  put(c, pointer_offset_b, get(c, L::saved_pointer_offset_b));
  put(c, L::display_live_flag, 1);
  recomp::guest_return(c);
}

void redraw_disc_prompt_panel(CpuState& c) {
  constexpr recomp::Routine self = L::redraw_disc_prompt_panel;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::draw_prompt_buttons_up, return_point(self, 1));
  CALL_SLOT(L, c, slot::begin_direct_drawing, return_point(self, 2));
  GUEST_CALL(c, L::show_prompt_panel_image, return_point(self, 3));
  recomp::guest_return(c);
}

}  // namespace kolv
