// The main menu's text buttons and the options screens' choice rows are
// groups of state bytes, one per button. A click marks the clicked button
// chosen and starts its press (5), and clears every other byte of its group;
// the screen that owns the group does the rest. Some buttons take clicks
// only under a condition (no link game, a sound driver present): a click
// that fails it changes nothing. No register but the flags is changed.
#include "front_end_handlers/menu_button_handlers.h"

namespace kolv {
namespace {

using recomp::Routine;

constexpr u8 press_start = 5;

// Member `chosen` of the `members` bytes at `group` gets the press, the
// others 0, written in ascending address order.
void choose_member(CpuState& c, u32 group, u32 members, u32 chosen) {
  for (u32 i = 0; i < members; ++i) recomp::wr8(c, group + i, i == chosen ? press_start : 0);
}

template <class L>
void group_handler(CpuState& c, Routine self, u32 group, u32 members, u32 chosen, bool takes_click = true) {
  recomp::function_entry(c, self);
  if (takes_click) choose_member(c, group, members, chosen);
  recomp::guest_return(c);
}

// The load and save buttons: not in a link game, nor (Windows) while the
// menu blocks them.
template <class L>
bool load_and_save_open(CpuState& c) {
  if constexpr (!L::is_dos) {
    if (get(c, L::main_menu_block_word) != 0) return false;
  }
  return get(c, L::game_mode) == 0;
}

// The sound button: the DOS release needs one of its two drivers opened.
template <class L>
bool sound_menu_open(CpuState& c) {
  if constexpr (L::is_dos) {
    return get(c, Dos::digital_sound_available) != 0 || get(c, Dos::midi_music_available) != 0;
  } else {
    return true;
  }
}

constexpr u32 scroll_speed_members = 3;
constexpr u32 pair = 2;
constexpr u32 triple = 3;

}  // namespace

template <class L>
void main_menu_button_0_handler(CpuState& c) {
  group_handler<L>(c, L::main_menu_button_0_handler, L::main_menu_button_states, L::main_menu_button_count, 0,
                   load_and_save_open<L>(c));
}

template <class L>
void main_menu_button_1_handler(CpuState& c) {
  group_handler<L>(c, L::main_menu_button_1_handler, L::main_menu_button_states, L::main_menu_button_count, 1,
                   load_and_save_open<L>(c));
}

template <class L>
void main_menu_button_2_handler(CpuState& c) {
  group_handler<L>(c, L::main_menu_button_2_handler, L::main_menu_button_states, L::main_menu_button_count, 2);
}

template <class L>
void main_menu_button_3_handler(CpuState& c) {
  group_handler<L>(c, L::main_menu_button_3_handler, L::main_menu_button_states, L::main_menu_button_count, 3);
}

template <class L>
void main_menu_button_4_handler(CpuState& c) {
  group_handler<L>(c, L::main_menu_button_4_handler, L::main_menu_button_states, L::main_menu_button_count, 4,
                   sound_menu_open<L>(c));
}

template <class L>
void scroll_speed_0_handler(CpuState& c) {
  group_handler<L>(c, L::scroll_speed_0_handler, L::scroll_speed_buttons, scroll_speed_members, 0);
}

template <class L>
void scroll_speed_1_handler(CpuState& c) {
  group_handler<L>(c, L::scroll_speed_1_handler, L::scroll_speed_buttons, scroll_speed_members, 1);
}

template <class L>
void scroll_speed_2_handler(CpuState& c) {
  group_handler<L>(c, L::scroll_speed_2_handler, L::scroll_speed_buttons, scroll_speed_members, 2);
}

template <class L>
void presentation_on_handler(CpuState& c) {
  group_handler<L>(c, L::presentation_on_handler, L::presentation_option_buttons, pair, 0);
}

template <class L>
void presentation_off_handler(CpuState& c) {
  group_handler<L>(c, L::presentation_off_handler, L::presentation_option_buttons, pair, 1);
}

void extra_option_on_handler(CpuState& c) {
  group_handler<Win>(c, Win::extra_option_on_handler, Win::extra_option_buttons, pair, 0);
}

void extra_option_off_handler(CpuState& c) {
  group_handler<Win>(c, Win::extra_option_off_handler, Win::extra_option_buttons, pair, 1);
}

void mode_option_0_handler(CpuState& c) {
  group_handler<Win>(c, Win::mode_option_0_handler, Win::mode_option_buttons, triple, 0);
}

void mode_option_1_handler(CpuState& c) {
  group_handler<Win>(c, Win::mode_option_1_handler, Win::mode_option_buttons, triple, 1);
}

void mode_option_2_handler(CpuState& c) {
  group_handler<Win>(c, Win::mode_option_2_handler, Win::mode_option_buttons, triple, 2);
}

// The computer player's row takes no clicks in a link game.
void computer_player_option_0_handler(CpuState& c) {
  group_handler<Win>(c, Win::computer_player_option_0_handler, Win::computer_player_option_buttons, triple, 0,
                     get(c, Win::game_mode) == 0);
}

void computer_player_option_1_handler(CpuState& c) {
  group_handler<Win>(c, Win::computer_player_option_1_handler, Win::computer_player_option_buttons, triple, 1,
                     get(c, Win::game_mode) == 0);
}

void computer_player_option_2_handler(CpuState& c) {
  group_handler<Win>(c, Win::computer_player_option_2_handler, Win::computer_player_option_buttons, triple, 2,
                     get(c, Win::game_mode) == 0);
}

void pointer_option_first_handler(CpuState& c) {
  group_handler<Win>(c, Win::pointer_option_first_handler, Win::pointer_option_buttons, pair, 0);
}

void pointer_option_second_handler(CpuState& c) {
  group_handler<Win>(c, Win::pointer_option_second_handler, Win::pointer_option_buttons, pair, 1);
}

// The sub-option row takes clicks only while the pointer option's second
// button is chosen or counting down its press.
void pointer_sub_option_first_handler(CpuState& c) {
  group_handler<Win>(c, Win::pointer_sub_option_first_handler, Win::pointer_sub_option_buttons, pair, 0,
                     recomp::rd8(c, Win::pointer_option_buttons + 1) != 0);
}

void pointer_sub_option_second_handler(CpuState& c) {
  group_handler<Win>(c, Win::pointer_sub_option_second_handler, Win::pointer_sub_option_buttons, pair, 1,
                     recomp::rd8(c, Win::pointer_option_buttons + 1) != 0);
}

// A group of one: the page button's countdown.
void next_page_handler(CpuState& c) {
  group_handler<Win>(c, Win::next_page_handler, Win::next_page_countdown.address, 1, 0);
}

KOLV_FOR_BOTH_RELEASES(main_menu_button_0_handler)
KOLV_FOR_BOTH_RELEASES(main_menu_button_1_handler)
KOLV_FOR_BOTH_RELEASES(main_menu_button_2_handler)
KOLV_FOR_BOTH_RELEASES(main_menu_button_3_handler)
KOLV_FOR_BOTH_RELEASES(main_menu_button_4_handler)
KOLV_FOR_BOTH_RELEASES(scroll_speed_0_handler)
KOLV_FOR_BOTH_RELEASES(scroll_speed_1_handler)
KOLV_FOR_BOTH_RELEASES(scroll_speed_2_handler)
KOLV_FOR_BOTH_RELEASES(presentation_on_handler)
KOLV_FOR_BOTH_RELEASES(presentation_off_handler)

}  // namespace kolv
