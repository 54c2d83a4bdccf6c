// Starting a network game, and switching the display mode of a running
// linked game. The start sets the player count and presence flags, empties
// the receive rings, takes this machine's player number from the network
// layer and copies the agreed level. The switch is an order that every
// machine carries out at the same tick: it quiets the sound, changes the
// resolution and then runs the start barrier, so that all machines go on
// together.
#include "cpu/instructions.h"
#include "link_play/link_windows.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::return_point;

namespace {

using L = Win;

}  // namespace

void restart_link_session(CpuState& c) {
  constexpr recomp::Routine self = L::restart_link_session;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_ax(c, get(c, L::player_count));
  GUEST_CALL(c, L::set_link_player_count, return_point(self, 1));
  GUEST_CALL(c, L::run_link_session_step, return_point(self, 2));
  GUEST_CALL(c, L::set_local_side_from_link_slot, return_point(self, 3));
  const u8 level = static_cast<u8>(get(c, L::agreed_level));
  put(c, L::current_world_type, level);
  put(c, L::agreed_level_byte, level);
  put(c, L::link_level_number, level);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void resync_display_mode(CpuState& c) {
  constexpr recomp::Routine self = L::resync_display_mode;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::stop_sounds_and_reset_flags, return_point(self, 1));
  put(c, L::display_live_flag, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::clear_mouse_flag, return_point(self, 2));
  GUEST_CALL(c, L::present_frame_twice, return_point(self, 3));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::clear_screen_and_centre_pointer, return_point(self, 4));
  put(c, L::menu_active_flag, 1u);
  if (get(c, L::link_play_active) == 0) GUEST_CALL(c, L::restore_display_if_lost, return_point(self, 5));
  if (get(c, L::order_args_y) == 0) {
    GUEST_CALL(c, L::switch_to_low_resolution, return_point(self, 6));
  } else {
    GUEST_CALL(c, L::switch_to_high_resolution, return_point(self, 7));
  }
  GUEST_CALL(c, L::reload_palette_and_fade_in, return_point(self, 8));
  GUEST_CALL(c, L::check_quit_and_link, return_point(self, 9));
  GUEST_CALL(c, L::run_link_start_barrier, return_point(self, 10));
  put(c, L::display_live_flag, 1);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::set_mouse_flag, return_point(self, 11));
  recomp::pop_all_registers(c);
  put(c, L::screen_taken_flag, 0);
  GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self, 12));
  put(c, L::menu_active_flag, 0u);
  put(c, L::link_quit_request, 0);
  put(c, L::local_quit_request, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
