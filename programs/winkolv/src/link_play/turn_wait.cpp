// The lock-step of a linked game. Once per game frame each machine sends
// the marker of the turn it has reached, waits until the marker of the same
// turn has come from every other player, checks the seed bit that each
// marker carries against its own record of the turn, and moves on to the
// next turn. While it waits it keeps the game and the link serviced; after
// the 8-bit tick byte has come back to its starting value twice it shows a
// waiting screen from which the player can leave.
#include "cpu/instructions.h"
#include "link_play/lockstep.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::rd32;
using recomp::return_point;
using recomp::wr8;
using recomp::wr32;

namespace {

constexpr u8 wrap_cycles_before_screen = 2;
constexpr u32 wait_steps_shown = 19;
constexpr u8 desync_limit = 120;
// The DOS copy compares slot 2 with the seed history even when no marker
// is in it; the Windows copy passes over every empty slot.
constexpr u32 slot_compared_when_empty = 2;

// Where the turn wait goes next.
enum class Next { pass, check, wait_step, complete, advance, unwound };

enum Site : u32 {
  first_markers = 1,
  cancel_poll,
  leave_flush,
  leave_stop,
  take_in,
  screen_clear,
  screen_markers,
  count,
  skip_markers,
  session_step,
  session_key,
  hotspots,
  seed,
  clear_markers,
  markers_with_packet,
};

// The in-game menu flag is a byte in the DOS game and a dword in the
// Windows game.
template <class L>
void set_in_game_menu_active(CpuState& c, u8 v) {
  if constexpr (L::is_dos)
    put(c, L::timer_count_hold, v);
  else
    put(c, L::menu_active_flag, u32{v});
}

template <class L>
bool markers_agree(CpuState& c) {
  for (u32 k = 0; k < link_players; ++k) {
    const u8 m = rd8(c, L::turn_marker_slots + k);
    if (m == 0 && !(L::is_dos && k == slot_compared_when_empty)) continue;
    const u8 seed = rd8(c, L::turn_seed_history + (m & 0x3Fu));
    if (((m ^ seed) & turn_marker_seed_bit) != 0) return false;
  }
  return true;
}

// The pass of the loop up to the marker count: the leave button of the
// waiting screen, what arrived on the link, the tick watch and the count.
template <class L>
Next wait_pass(CpuState& c, recomp::Routine self) {
  if (get(c, L::link_wait_shown) != 0) {
    GUEST_CALL_OR(c, L::poll_link_wait_cancel, return_point(self, cancel_poll), Next::unwound);
    if (c.cf) {
      GUEST_CALL_OR(c, L::flush_link_packet, return_point(self, leave_flush), Next::unwound);
      constexpr recomp::Routine stop = L::is_dos ? L::link_quit_step : L::leave_linked_game;
      GUEST_CALL_OR(c, stop, return_point(self, leave_stop), Next::unwound);
      return Next::check;
    }
  }
  constexpr recomp::Routine take_in = L::is_dos ? L::collect_link_input : L::update_link_channels;
  GUEST_CALL_OR(c, take_in, return_point(self, Site::take_in), Next::unwound);

  const u8 t = get(c, L::ticks_since_frame);
  if (get(c, L::wait_tick_left) == 0) {
    if (t != get(c, L::wait_tick_mark)) put(c, L::wait_tick_left, 1);
  } else if (t == get(c, L::wait_tick_mark)) {
    const u8 left = static_cast<u8>(get(c, L::wait_wrap_countdown) - 1);
    put(c, L::wait_wrap_countdown, left);
    put(c, L::wait_tick_left, 0);
    if (left == 0) {
      put(c, L::link_wait_shown, 1);
      set_in_game_menu_active<L>(c, 1);
      GUEST_CALL_OR(c, L::clear_screen_and_set_origin, return_point(self, screen_clear), Next::unwound);
      GUEST_CALL_OR(c, L::send_turn_markers, return_point(self, screen_markers), Next::unwound);
      put(c, L::wait_wrap_countdown, wrap_cycles_before_screen);
    }
  }

  GUEST_CALL_OR(c, L::count_turn_markers, return_point(self, Site::count), Next::unwound);
  if (recomp::bl(c) == get(c, L::link_players_left)) return Next::check;
  // The DOS game waits for the next tick before it runs a wait step.
  if constexpr (L::is_dos) {
    if (get(c, L::wait_last_tick) == get(c, L::ticks_since_frame)) return Next::pass;
  }
  return Next::wait_step;
}

// One wait step: the skip key, then the session core's step with every
// register kept.
template <class L>
Next wait_step(CpuState& c, recomp::Routine self) {
  if (get(c, L::turn_skip_request) != 0) {
    GUEST_CALL_OR(c, L::send_turn_markers, return_point(self, skip_markers), Next::unwound);
    if (get(c, L::out_of_sync_countdown) == 0) return Next::complete;
  }
  put(c, L::wait_screen_flag, 1);
  const u32 steps = get(c, L::wait_step_count) + 1;
  put(c, L::wait_step_count, steps);
  if (steps == wait_steps_shown + 1) {
    put(c, L::wait_screen_flag, 0);
    put(c, L::wait_step_count, wait_steps_shown);
  }
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::hotspot_prepoll, return_point(self, session_step), Next::unwound);
  } else {
    GUEST_CALL_OR(c, L::check_quit_and_link, return_point(self, session_step), Next::unwound);
    GUEST_CALL_OR(c, L::read_waiting_key, return_point(self, session_key), Next::unwound);
  }
  recomp::pop_all_registers(c);
  put(c, L::wait_screen_flag, 0);
  put(c, L::wait_last_tick, get(c, L::ticks_since_frame));
  return Next::pass;
}

// The turn is taken: the next turn, its seed, the stale markers of its
// number gone and the markers of the new turn sent.
template <class L>
bool advance_turn(CpuState& c, recomp::Routine self) {
  u8 turn = static_cast<u8>(get(c, L::link_tick) + 1);
  if (turn == link_turn_after_last) turn = link_first_turn;
  put(c, L::link_tick, turn);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::record_turn_seed, return_point(self, seed), false);
  } else {
    // The Windows copy records the seed itself.
    wr8(c, L::turn_seed_history + (turn & 0x3Fu), static_cast<u8>(get(c, L::random_seed)));
  }
  GUEST_CALL_OR(c, L::clear_turn_markers, return_point(self, clear_markers), false);
  GUEST_CALL_OR(c, L::send_turn_markers_with_packet, return_point(self, markers_with_packet), false);
  const u8 repeat = static_cast<u8>(get(c, L::link_hold) - 1);
  put(c, L::link_hold, static_cast<i8>(repeat) < 0 ? u8{0} : repeat);
  put(c, L::turn_skip_request, 0);
  return true;
}

}  // namespace

template <class L>
void wait_for_link_turn(CpuState& c) {
  constexpr recomp::Routine self = L::wait_for_link_turn;
  recomp::function_entry(c, self);
  put(c, L::wait_step_count, 0u);
  put(c, L::link_wait_shown, 0);
  put(c, L::wait_wrap_countdown, wrap_cycles_before_screen);
  GUEST_CALL(c, L::send_turn_markers, return_point(self, first_markers));
  put(c, L::wait_tick_left, 0);
  const u8 start = get(c, L::ticks_since_frame);
  put(c, L::wait_last_tick, start);
  put(c, L::wait_tick_mark, start);

  Next next = Next::pass;
  for (;;) {
    switch (next) {
      case Next::pass:
        next = wait_pass<L>(c, self);
        break;
      case Next::wait_step:
        next = wait_step<L>(c, self);
        break;
      case Next::check:
        if (markers_agree<L>(c)) {
          next = Next::complete;
        } else {
          const u8 failed = static_cast<u8>(get(c, L::link_desync_count) + 1);
          put(c, L::link_desync_count, failed);
          next = failed == desync_limit ? Next::advance : Next::wait_step;
        }
        break;
      case Next::complete:
        if (get(c, L::link_wait_shown) != 0) {
          GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self, hotspots));
          set_in_game_menu_active<L>(c, 0);
        }
        put(c, L::link_wait_shown, 0);
        put(c, L::link_desync_count, 0);
        next = Next::advance;
        break;
      case Next::advance:
        if (!advance_turn<L>(c, self)) return;
        return recomp::guest_return(c);
      case Next::unwound:
        return;
    }
    // Only the peers' markers or the player end this wait.
    if (next == Next::pass) recomp::service_check(c);
  }
}

// The first byte of the player's marker area that belongs to the current
// turn, with either seed bit.
template <class L>
void find_turn_marker(CpuState& c) {
  recomp::function_entry(c, L::find_turn_marker);
  const u8 turn = get(c, L::link_tick);
  recomp::set_dl(c, turn);
  const u32 player = c.ebp & 3u;
  c.esi = rd32(c, L::link_marker_area_ptrs + 4 * player);
  c.eax = 0;
  for (c.ecx = turn_marker_area_bytes; c.ecx != 0;) {
    const u8 b = rd8(c, c.esi);
    ++c.esi;
    --c.ecx;
    if ((b & turn_marker_match_mask) == turn) {
      wr8(c, L::turn_marker_slots + player, b);
      c.eax = 1;
      break;
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void count_turn_markers(CpuState& c) {
  constexpr recomp::Routine self = L::count_turn_markers;
  recomp::function_entry(c, self);
  wr32(c, L::turn_marker_slots, 0);
  u8 found = 0;
  for (u32 k = 0; k < link_players; ++k) {
    if (rd8(c, L::link_player_active + k) == 0) continue;
    c.ebp = k;
    GUEST_CALL(c, L::find_turn_marker, return_point(self, 1 + k));
    found = static_cast<u8>(found + recomp::al(c));
  }
  recomp::set_bl(c, static_cast<u8>(found + 1));
  recomp::guest_return(c);
}

// The purge of the player's marker area after the turn has advanced. The
// DOS game clears every marker of the current turn number (stale ones from
// the last time round the 59 turns; a faster peer's early marker goes too
// and comes again with the peer's previous-turn marker). The Windows game
// clears every byte that is not a marker of the current turn, so markers
// that a faster peer already sent for this turn stay.
template <class L>
void clear_player_turn_markers(CpuState& c) {
  recomp::function_entry(c, L::clear_player_turn_markers);
  const u8 turn = get(c, L::link_tick);
  recomp::set_dl(c, turn);
  c.esi = rd32(c, L::link_marker_area_ptrs + 4 * (c.ebp & 3u));
  for (c.ecx = turn_marker_area_bytes; c.ecx != 0; --c.ecx, ++c.esi) {
    const bool of_this_turn = (rd8(c, c.esi) & turn_marker_match_mask) == turn;
    if (of_this_turn == L::is_dos) wr8(c, c.esi, 0);
  }
  recomp::guest_return(c);
}

template <class L>
void clear_turn_markers(CpuState& c) {
  constexpr recomp::Routine self = L::clear_turn_markers;
  recomp::function_entry(c, self);
  for (u32 k = 0; k < link_players; ++k) {
    c.ebp = k;
    GUEST_CALL(c, L::clear_player_turn_markers, return_point(self, 1 + k));
  }
  c.ebp = link_players - 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(wait_for_link_turn)
KOLV_FOR_BOTH_RELEASES(count_turn_markers)
KOLV_FOR_BOTH_RELEASES(find_turn_marker)
KOLV_FOR_BOTH_RELEASES(clear_turn_markers)
KOLV_FOR_BOTH_RELEASES(clear_player_turn_markers)

}  // namespace kolv
