// The settings dialog's pages around their drawing: installing a page's
// hot-spot list, loading its buttons from the settings when the page is
// entered, and applying the choices when the dialog is accepted. Choices
// that both machines of a linked game must share (the display mode, the
// effects level, the rate setting) go out as orders; a choice equal to the
// value in force sends none.
#include "front_end_menus/settings_dialog.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u8 order_display_mode = 236;
constexpr u8 order_effects_level = 237;
constexpr u32 pointer_mode_bit = 0x200;

// The pointer button table: five pairs of dwords.
constexpr u32 pointer_table_pairs = 5;
constexpr u32 pointer_table_entry(u32 pair, u32 member) { return L::pointer_button_table + 8 * pair + 4 * member; }
// Pair 1 is always (1, 1); pairs 2 to 4 swap with the pointer mode.
constexpr u32 fixed_pair = 1;
constexpr u32 first_mode_pair = 2;

// The computer player's two parameters for each setting.
constexpr u16 computer_player_parameter_values[3][2] = {{60, 30}, {10, 10}, {40, 80}};

void install_list(CpuState& c, recomp::Routine self, u32 list) {
  recomp::function_entry(c, self);
  c.esi = list;
  GUEST_CALL(c, L::set_hotspot_list, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

// The topmost list of the hot-spot stack swapped for the page's. Neither
// call's result is looked at: a pop with nothing on the stack is no fault,
// and a push without a free slot leaves the page's list out.
void replace_list(CpuState& c, recomp::Routine self, u32 list) {
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::pop_hotspot_list, recomp::return_point(self, 1));
  c.ebp = list;
  GUEST_CALL(c, L::push_hotspot_list, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

// A row of three buttons from a setting of 0, 1 or more.
void load_three_button_row(CpuState& c, u32 buttons, u8 value) {
  wr8(c, buttons, 1);
  wr8(c, buttons + 1, 0);
  wr8(c, buttons + 2, 0);
  if (value == 0) return;
  wr8(c, buttons, 0);
  wr8(c, buttons + (value == 1 ? 1 : 2), 1);
}

// A pair of buttons: the first on when `first` holds, else the second.
void load_pair(CpuState& c, u32 buttons, bool first) {
  wr8(c, buttons, 0);
  wr8(c, buttons + 1, 0);
  wr8(c, first ? buttons : buttons + 1, 1);
}

u8 current_rate_setting(CpuState& c) {
  return get(c, L::game_mode) != 0 ? get(c, L::rate_setting_linked) : get(c, L::rate_setting_single);
}

// Order 236: the side in the first data byte, the mode (1 high, 0 low) in
// the second word; every register kept around it.
[[nodiscard]] bool send_display_mode_order(CpuState& c, u16 high, u32 return_address) {
  recomp::push_all_registers(c);
  wr8(c, L::order_args_x.address, get(c, L::local_player_side));
  put(c, L::order_args_y, high);
  put(c, L::order_code, order_display_mode);
  put(c, L::order_from_dialog_flag, 1);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::submit_order, return_address), false);
  put(c, L::order_from_dialog_flag, 0);
  recomp::pop_all_registers(c);
  return true;
}

// Order 237: the level in the first data word, the side in the next byte.
[[nodiscard]] bool send_effects_level_order(CpuState& c, u16 level, u32 return_address) {
  put(c, L::order_args_x, level);
  wr8(c, L::order_args_y.address, get(c, L::local_player_side));
  put(c, L::order_code, order_effects_level);
  put(c, L::order_from_dialog_flag, 1);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::submit_order, return_address), false);
  put(c, L::order_from_dialog_flag, 0);
  return true;
}

// The first button of a row that is on (any non-zero state), else `none`.
u8 chosen_in_row(CpuState& c, u32 buttons, u8 none) {
  if (rd8(c, buttons) != 0) return 0;
  if (rd8(c, buttons + 1) != 0) return 1;
  return none;
}

}  // namespace

void set_display_page_hotspots(CpuState& c) {
  install_list(c, L::set_display_page_hotspots, L::display_page_hotspots);
}
void set_play_page_hotspots(CpuState& c) { install_list(c, L::set_play_page_hotspots, L::play_page_hotspots); }
void set_pointer_page_hotspots(CpuState& c) {
  install_list(c, L::set_pointer_page_hotspots, L::pointer_page_hotspots);
}
void replace_with_display_page_hotspots(CpuState& c) {
  replace_list(c, L::replace_with_display_page_hotspots, L::display_page_hotspots);
}
void replace_with_play_page_hotspots(CpuState& c) {
  replace_list(c, L::replace_with_play_page_hotspots, L::play_page_hotspots);
}
void replace_with_pointer_page_hotspots(CpuState& c) {
  replace_list(c, L::replace_with_pointer_page_hotspots, L::pointer_page_hotspots);
}

void load_display_page_state(CpuState& c) {
  recomp::function_entry(c, L::load_display_page_state);
  const u32 brightness = get(c, L::brightness_setting);
  put(c, L::edited_brightness, static_cast<u16>(brightness));
  load_pair(c, L::presentation_option_buttons, get(c, L::display_toggle_setting) != 0);
  put(c, L::edited_effects_level, get(c, L::effects_level_setting));
  put(c, L::brightness_before_edit, get(c, L::brightness_setting));
  const bool high = get(c, L::display_ready) != 0 && get(c, L::high_resolution_flag) != 0;
  wr8(c, L::resolution_buttons, high ? 1 : 0);
  wr8(c, L::resolution_buttons + 1, high ? 0 : 1);
  recomp::guest_return(c);
}

void load_play_page_state(CpuState& c) {
  recomp::function_entry(c, L::load_play_page_state);
  load_three_button_row(c, L::scroll_speed_buttons, get(c, L::scroll_rate_setting));
  load_three_button_row(c, L::mode_option_buttons, current_rate_setting(c));
  load_three_button_row(c, L::computer_player_option_buttons, get(c, L::computer_player_setting));
  recomp::guest_return(c);
}

void load_pointer_page_state(CpuState& c) {
  recomp::function_entry(c, L::load_pointer_page_state);
  const bool mode_bit = (get(c, L::pointer_mode_flags) & pointer_mode_bit) != 0;
  load_pair(c, L::pointer_option_buttons, !mode_bit);
  // The option is a byte; the dword around it holds other settings.
  load_pair(c, L::extra_option_buttons, rd8(c, L::pointer_option_flag.address) != 0);
  load_pair(c, L::pointer_sub_option_buttons, rd32(c, pointer_table_entry(0, 0)) != 0);
  recomp::guest_return(c);
}

void apply_display_page(CpuState& c) {
  constexpr recomp::Routine self = L::apply_display_page;
  recomp::function_entry(c, self);
  put(c, L::display_toggle_setting, rd8(c, L::presentation_option_buttons) != 0 ? 1 : 0);
  if (get(c, L::display_ready) != 0) {
    // A change of mode goes out as an order; the mode in force is set up
    // again at once.
    const bool low_active = get(c, L::low_resolution_active) != 0;
    if (rd8(c, L::resolution_buttons) != 0) {
      if (low_active) {
        if (!send_display_mode_order(c, 1, recomp::return_point(self, 1))) return;
      } else {
        GUEST_CALL(c, L::switch_to_high_resolution, recomp::return_point(self, 2));
      }
    } else {
      if (low_active) {
        GUEST_CALL(c, L::switch_to_low_resolution, recomp::return_point(self, 3));
      } else {
        if (!send_display_mode_order(c, 0, recomp::return_point(self, 4))) return;
      }
    }
  }
  const u16 level = get(c, L::edited_effects_level);
  if (static_cast<u8>(level) != get(c, L::effects_level_setting)) {
    if (!send_effects_level_order(c, level, recomp::return_point(self, 5))) return;
  }
  recomp::guest_return(c);
}

void apply_play_page(CpuState& c) {
  constexpr recomp::Routine self = L::apply_play_page;
  recomp::function_entry(c, self);
  // Scroll speed: the first chosen button, 0 when none is.
  const u32 scroll = L::scroll_speed_buttons;
  u8 speed = 0;
  if (rd8(c, scroll) == 0) {
    if (rd8(c, scroll + 1) != 0) {
      speed = 1;
    } else if (rd8(c, scroll + 2) != 0) {
      speed = 2;
    }
  }
  put(c, L::scroll_rate_setting, speed);

  recomp::set_ax(c, chosen_in_row(c, L::mode_option_buttons, 2));
  GUEST_CALL(c, L::submit_value_order, recomp::return_point(self, 1));

  const u8 v = chosen_in_row(c, L::computer_player_option_buttons, 2);
  put(c, L::computer_player_setting, v);
  put(c, L::computer_player_setting_copy, v);
  recomp::wr16(c, L::computer_player_parameters, computer_player_parameter_values[v][0]);
  recomp::wr16(c, L::computer_player_parameters + 2, computer_player_parameter_values[v][1]);
  recomp::guest_return(c);
}

void apply_pointer_page(CpuState& c) {
  constexpr recomp::Routine self = L::apply_pointer_page;
  recomp::function_entry(c, self);
  wr8(c, L::pointer_option_flag.address, rd8(c, L::extra_option_buttons) != 0 ? 1 : 0);
  // The pointer mode flips when the bit in force isn't the chosen one, and
  // also when neither button is on.
  const bool mode_bit = (get(c, L::pointer_mode_flags) & pointer_mode_bit) != 0;
  const u32 buttons = L::pointer_option_buttons;
  if ((mode_bit && rd8(c, buttons + 1) == 0) || (!mode_bit && rd8(c, buttons) == 0)) {
    GUEST_CALL(c, L::reset_pointer_state, recomp::return_point(self, 1));
  }
  GUEST_CALL(c, L::set_pointer_button_table, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

void set_pointer_button_table(CpuState& c) {
  recomp::function_entry(c, L::set_pointer_button_table);
  for (u32 pair = 0; pair < pointer_table_pairs; ++pair) {
    const u32 fixed = pair == fixed_pair ? 1 : 0;
    wr32(c, pointer_table_entry(pair, 0), fixed);
    wr32(c, pointer_table_entry(pair, 1), fixed);
  }
  const u32 member = rd8(c, L::pointer_sub_option_buttons) != 0 ? 0 : 1;
  for (u32 pair = 0; pair < pointer_table_pairs; ++pair) wr32(c, pointer_table_entry(pair, member), 1);
  if ((get(c, L::pointer_mode_flags) & pointer_mode_bit) != 0) {
    for (u32 m = 0; m < 2; ++m)
      for (u32 pair = first_mode_pair; pair < pointer_table_pairs; ++pair) {
        const u32 at = pointer_table_entry(pair, m);
        wr32(c, at, rd32(c, at) ^ 1);
      }
  }
  recomp::guest_return(c);
}

}  // namespace kolv
