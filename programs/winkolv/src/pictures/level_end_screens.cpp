// The statistics screens at the end of a single-player level, drawn over the
// victory or the defeat picture in the 320 x 200 picture mode.
//
// The level complete screen computes the level's score and the change of
// the rating, shows them with the level's figures and time, waits for a key
// or a button and stores the level's result in the records file. The level
// failed screen shows the figures over two buttons, give up and play again,
// and answers with the carry flag (set: give up). In automatic play each
// screen stays 700 frames, draws no buttons and no pointer and ends by
// itself; the complete screen then stores nothing. In a linked game the
// failed screen has no buttons and any key or button gives up.
#include "pictures/level_end_screens.h"

#include "pictures/screen_steps.h"
#include "pictures/type_data.h"

namespace kolv {

using recomp::return_point;
using namespace screen_steps;

namespace {

constexpr u32 title_centre_x = 160;
constexpr u32 title_y = 4;
constexpr u32 time_x = 224;
constexpr u32 time_y = 70;
constexpr u16 automatic_play_frames = 700;
constexpr u8 pointer_buttons = 3;

// The failed screen's buttons: A (give up) at x 2, B (play again) at x 160,
// each drawn as two images 120 pixels apart; the pressed images follow the
// released ones by 2.
constexpr u16 button_y = 163;
constexpr u16 button_a_x = 2;
constexpr u16 button_b_x = 160;
constexpr u16 button_part_offset = 120;
template <class L>
constexpr u16 button_a_image = L::is_dos ? 6465 : 6555;
template <class L>
constexpr u16 button_b_image = L::is_dos ? 6469 : 6559;
template <class L>
constexpr u16 choice_pointer_image = L::is_dos ? 2787 : 2798;
// The hot-spot records of the buttons' list, and the edges the screen sets.
template <class L>
constexpr u32 hotspot_record_size = L::is_dos ? 20 : 28;
constexpr u32 hotspot_right_edge = 4;
constexpr u16 button_b_left_edge_base = 160;
constexpr u16 button_a_left_edge = 2;

constexpr u8 key_give_up = 'q', key_give_up_capital = 'Q';
constexpr u8 key_play_again = 'r', key_play_again_capital = 'R';
constexpr u8 button_chosen = 3;

template <class L>
u32 current_level_title(CpuState& c) {
  return L::level_records + u32{get(c, L::current_level_number)} * LEVEL_RECORD_SIZE;
}

// The time, split into hours, minutes and seconds, for the score routines:
// AX the minutes, BX the seconds.
template <class L>
[[nodiscard]] bool split_elapsed_time(CpuState& c, recomp::Routine self, u32 site) {
  c.ecx = get(c, L::elapsed_game_seconds);
  GUEST_CALL_OR(c, L::split_seconds_hms, return_point(self, site), false);
  return true;
}

// The picture mode of the statistics screens, after the palette's fade-out:
// the failed screen lets the display settle, the complete screen only clears
// the display bytes (the Windows copy holds the tick once more). Up to four
// call sites.
template <class L>
[[nodiscard]] bool enter_picture_mode(CpuState& c, recomp::Routine self, bool settle, u32 site) {
  GUEST_CALL_OR(c, L::save_palette_and_fade_out, return_point(self, site), false);
  if (!switch_to_picture_mode<L>(c, self, site + 1)) return false;
  if constexpr (!L::is_dos) {
    if (!settle) put(c, L::tick_hold_flag, 1u);
  }
  set_low_resolution_view<L>(c);
  if (settle) {
    if (!settle_display<L>(c, self, site + 2)) return false;
  } else {
    put(c, L::pointer_visible_flag, 0);
    put(c, frame_ready_flag<L>, 0);
  }
  return true;
}

// The figures of the level: the title centred at the top, a text list, a
// number table and the time. Five call sites.
template <class L>
[[nodiscard]] bool draw_level_figures(CpuState& c, recomp::Routine self, u32 title, recomp::Routine text_list,
                                      recomp::Routine number_table, u32 site) {
  copy_level_title<L>(c, current_level_title<L>(c));
  GUEST_GO_ON_OR(draw_centred_title<L>(c, self, title, title_centre_x, title_y, site), false);
  GUEST_CALL_OR(c, text_list, return_point(self, site + 2), false);
  GUEST_CALL_OR(c, number_table, return_point(self, site + 3), false);
  c.eax = time_x;
  c.ebx = time_y;
  c.ecx = get(c, L::elapsed_game_seconds);
  GUEST_CALL_OR(c, L::draw_time_hms, return_point(self, site + 4), false);
  return true;
}

// The settings are written where a screen ends with the player's answer.
template <class L>
[[nodiscard]] bool write_settings(CpuState& c, recomp::Routine self, u32 site) {
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::write_settings_file, return_point(self, site), false);
  } else {
    GUEST_CALL_OR(c, L::save_settings_call, return_point(self, site), false);
  }
  return true;
}

// Waits until a key or a pointer button is pressed; the background step
// and the service point run on every pass. Three call sites.
template <class L>
[[nodiscard]] bool wait_for_key_or_button(CpuState& c, recomp::Routine self, u32 site) {
  for (;;) {
    GUEST_CALL_OR(c, wait_service_step<L>, return_point(self, site), false);
    GUEST_CALL_OR(c, L::take_key_press, return_point(self, site + 1), false);
    if (c.cf) return true;
    GUEST_CALL_OR(c, L::poll_pointer_state, return_point(self, site + 2), false);
    if ((get(c, L::mouse_buttons) & pointer_buttons) != 0) return true;
    recomp::service_check(c);
  }
}

// The DOS key-state word of the last key read is cleared when a screen
// ends, so that the key doesn't act again.
inline void clear_last_key_state(CpuState& c) {
  recomp::wr16(c, Dos::keyboard_last_key_state + get(c, Dos::keyboard_block_offset), 0);
}

// Draws a button's two images, all registers kept around each draw.
template <class L>
[[nodiscard]] bool draw_button(CpuState& c, recomp::Routine self, u16 x, u16 image, u32 site) {
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(draw_image<L>(c, x, button_y, image, return_point(self, site)), false);
  recomp::pop_all_registers(c);
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(draw_image<L>(c, x + button_part_offset, button_y, image + 1, return_point(self, site + 1)), false);
  recomp::pop_all_registers(c);
  return true;
}

enum class Choice { give_up, play_again, unwound };

// The failed screen's wait for the player's choice. Call sites from 30.
template <class L>
Choice wait_for_choice(CpuState& c, recomp::Routine self) {
  for (;;) {
    GUEST_CALL_OR(c, wait_service_step<L>, return_point(self, 30), Choice::unwound);
    GUEST_CALL_OR(c, L::take_key_press, return_point(self, 31), Choice::unwound);
    // The key is compared as the key routine leaves AL, also when it took
    // none.
    const u8 key = recomp::al(c);
    if (key == key_give_up || key == key_give_up_capital) return Choice::give_up;
    if (get(c, L::link_game_flag) != 0) {
      if (!settle_display<L>(c, self, 32)) return Choice::unwound;
      return wait_for_key_or_button<L>(c, self, 34) ? Choice::give_up : Choice::unwound;
    }
    if (key == key_play_again || key == key_play_again_capital) return Choice::play_again;
    put(c, L::choice_a_state, 0);
    put(c, L::choice_b_state, 0);
    GUEST_CALL_OR(c, L::poll_hotspots, return_point(self, 37), Choice::unwound);
    const u16 a = static_cast<u16>(button_a_image<L> + 2 * (get(c, L::choice_a_state) & 1));
    if (!draw_button<L>(c, self, button_a_x, a, 38)) return Choice::unwound;
    const u16 b = static_cast<u16>(button_b_image<L> + 2 * (get(c, L::choice_b_state) & 1));
    if (!draw_button<L>(c, self, button_b_x, b, 40)) return Choice::unwound;
    if (get(c, L::choice_a_state) == button_chosen) return Choice::give_up;
    if (get(c, L::choice_b_state) == button_chosen) return Choice::play_again;
    c.eax = 0;
    GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, 42)), Choice::unwound);
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void show_level_complete_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_level_complete_screen;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) put(c, L::tick_hold_flag, 1u);
  const u8 high_resolution = get(c, L::high_resolution_flag);
  set_low_resolution_view<L>(c);
  put(c, L::pointer_image, 0);
  put(c, L::pointer_offset_x, 0);
  put(c, L::pointer_offset_y, 0);
  if (!enter_picture_mode<L>(c, self, false, 1)) return;
  GUEST_CALL(c, L::set_black_palette, return_point(self, 3));

  if (!split_elapsed_time<L>(c, self, 4)) return;
  c.ecx = recomp::ax(c);
  c.edx = recomp::bx(c);
  c.eax = get(c, L::level_result_count_a);
  c.ebx = get(c, L::level_result_count_b);
  GUEST_CALL(c, L::compute_level_score, return_point(self, 5));
  put(c, L::level_score_word, recomp::ax(c));
  GUEST_CALL(c, L::load_victory_picture, return_point(self, 6));
  c.eax = get(c, L::level_result_count_a);
  c.ebx = get(c, L::level_result_count_b);
  c.ecx = get(c, L::elapsed_game_seconds);
  GUEST_CALL(c, L::update_and_draw_rating, return_point(self, 7));
  if (!draw_level_figures<L>(c, self, get(c, L::victory_title_text), L::draw_text_list_b, L::draw_number_table_b, 8))
    return;

  if (!show_page<L>(c, self, 13)) return;
  if constexpr (!L::is_dos) GUEST_CALL(c, L::flush_key_buffer_win, return_point(self, 15));
  if (!fade_in_picture<L>(c, self, 16)) return;

  if (get(c, L::automatic_play_flag) != 0) {
    recomp::set_cx(c, automatic_play_frames);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 17));
  } else {
    if (!wait_for_key_or_button<L>(c, self, 18)) return;
    if (!write_settings<L>(c, self, 21)) return;
    if (!split_elapsed_time<L>(c, self, 22)) return;
    c.ecx = recomp::bx(c);
    c.ebx = recomp::ax(c);
    c.eax = get(c, L::level_score_word);
    c.edx = static_cast<u32>(get(c, L::rating_accumulator));
    GUEST_CALL(c, L::store_level_result, return_point(self, 23));
  }

  if constexpr (L::is_dos) {
    if (!stop_music<L>(c, self, 24)) return;
    clear_last_key_state(c);
  } else {
    recomp::push_all_registers(c);
    if (!stop_music<L>(c, self, 24)) return;
    GUEST_CALL(c, L::read_key_and_char, return_point(self, 25));
    recomp::pop_all_registers(c);
  }
  put(c, L::high_resolution_flag, high_resolution);
  recomp::guest_return(c);
}

template <class L>
void show_level_failed_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_level_failed_screen;
  recomp::function_entry(c, self);
  const u8 high_resolution = get(c, L::high_resolution_flag);
  set_low_resolution_view<L>(c);
  if (!enter_picture_mode<L>(c, self, true, 1)) return;
  u8 saved_byte = 0;
  if constexpr (!L::is_dos) {
    saved_byte = get(c, L::failed_screen_saved_byte);
    put(c, L::failed_screen_saved_byte, 0);
  }
  GUEST_CALL(c, L::set_black_palette, return_point(self, 5));

  // The buttons' hot spots take the widths of the language's buttons.
  const u32 language = get(c, L::language_byte);
  recomp::wr16(c, L::choice_button_lists, button_a_left_edge);
  recomp::wr16(c, L::choice_button_lists + hotspot_right_edge,
               recomp::rd16(c, L::choice_button_widths_a + 2 * language) + button_a_left_edge);
  recomp::wr16(c, L::choice_button_lists + hotspot_record_size<L>,
               recomp::rd16(c, L::choice_button_widths_b + 2 * language) + button_b_left_edge_base);
  c.esi = L::choice_button_lists;
  GUEST_CALL(c, L::set_hotspot_list, return_point(self, 6));

  GUEST_CALL(c, L::load_defeat_picture, return_point(self, 7));
  if (!draw_level_figures<L>(c, self, get(c, L::defeat_title_text), L::draw_text_list_a, L::draw_number_table_a, 8))
    return;
  const bool automatic = get(c, L::automatic_play_flag) != 0;
  if (get(c, L::link_game_flag) == 0 && !automatic) {
    if (!draw_button<L>(c, self, button_a_x, button_a_image<L>, 13)) return;
    if (!draw_button<L>(c, self, button_b_x, button_b_image<L>, 15)) return;
  }
  if (!show_page<L>(c, self, 17)) return;
  if (!automatic) {
    put(c, L::pointer_image, choice_pointer_image<L>);
    put(c, L::pointer_offset_x, 0);
    put(c, L::pointer_offset_y, 0);
    put(c, L::pointer_visible_flag, 1);
    if constexpr (!L::is_dos) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::set_mouse_flag, return_point(self, 19));
      recomp::pop_all_registers(c);
    }
  }
  if (!fade_in_picture<L>(c, self, 20)) return;
  if constexpr (!L::is_dos) GUEST_CALL(c, L::flush_key_buffer_win, return_point(self, 21));

  Choice choice = Choice::give_up;
  if (automatic) {
    recomp::set_cx(c, automatic_play_frames);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 22));
  } else {
    choice = wait_for_choice<L>(c, self);
    if (choice == Choice::unwound) return;
  }

  if (!write_settings<L>(c, self, 50)) return;
  if (!fade_to_black<L>(c, self, 51)) return;
  if (!stop_music<L>(c, self, 52)) return;
  if (!settle_display<L>(c, self, 53)) return;
  put(c, L::pointer_image, 0);
  if constexpr (L::is_dos) {
    clear_last_key_state(c);
  } else {
    put(c, L::failed_screen_saved_byte, saved_byte);
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::read_key_and_char, return_point(self, 55));
    recomp::pop_all_registers(c);
  }
  put(c, L::high_resolution_flag, high_resolution);
  c.cf = choice == Choice::give_up;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(show_level_complete_screen)
KOLV_FOR_BOTH_RELEASES(show_level_failed_screen)

}  // namespace kolv
