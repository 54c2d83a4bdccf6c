// Besides the players' orders to units, linked play sends a few control
// orders through the order path: the side-end order, the leave notice, the
// game-clock order that the master machine schedules, the state sum and the
// notice of a link failure. Requests are pending bytes that are lowered only
// once the order is known to be queued, so a refused order goes out again on
// the next frame. The arrived state sum starts the failure message when it
// differs from ours; an arrived leave notice takes the player out of the
// link bookkeeping and hands the master's role on.
#include "player_control/link_orders.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 SIDE_ORDER_250 = 250;
constexpr u8 SIDE_END_ORDER = 253;
constexpr u8 LEAVE_NOTICE = 245;
constexpr u8 CLOCK_ORDER = 241;
constexpr u8 STATE_SUM_ORDER = 243;
constexpr u8 LINK_FAILURE_NOTICE = 242;
constexpr u8 ORDER_233 = 233;
constexpr u8 END_COUNTDOWN_START = 90;
constexpr u16 SIDE_END_MARK = 0x8000;
constexpr u32 CLOCK_ORDER_LEAD = 12;
constexpr u32 CLOCK_ORDER_PERIOD = 5100;
constexpr u8 FAILURE_FRAMES = 2;
constexpr u8 FAILURE_TO_TELL = 0x80;
constexpr u8 SUMS_DIFFER = 1;
constexpr u16 FAILURE_WAIT_FRAMES = 3;
constexpr u32 LINK_PLAYERS = 4;
constexpr u32 LINK_SLOTS = 4;

// The order in the command globals goes to `submit_order` with the control
// order flag up around the call.
template <class L>
[[nodiscard]] bool submit_control_order(CpuState& c, recomp::Routine self, u32 site, u8 kind) {
  put(c, L::order_kind, kind);
  put(c, L::control_order_flag, 1);
  GUEST_CALL_OR(c, L::submit_order, return_point(self, site), false);
  put(c, L::control_order_flag, 0);
  return true;
}

// A request is done outside link play, or when its order was queued.
template <class L>
bool request_done(CpuState& c) {
  return get(c, L::link_play_on) == 0 || get(c, L::order_not_queued) == 0;
}

}  // namespace

template <class L>
void submit_local_side_order_250(CpuState& c) {
  constexpr recomp::Routine self = L::submit_local_side_order_250;
  recomp::function_entry(c, self);
  put(c, L::order_args_x, u16{get(c, L::local_player_side)});
  if (!submit_control_order<L>(c, self, 1, SIDE_ORDER_250)) return;
  recomp::guest_return(c);
}

template <class L>
void submit_side_end_order(CpuState& c) {
  constexpr recomp::Routine self = L::submit_side_end_order;
  recomp::function_entry(c, self);
  put(c, L::end_countdown, END_COUNTDOWN_START);
  put(c, L::order_args_x, u16{get(c, L::local_player_side)});
  const u32 side = L::is_dos ? c.ebx : recomp::bl(c);
  if (rd8(c, L::side_end_state + side) == 0) return recomp::guest_return(c);
  recomp::set_bx(c, recomp::bx(c) | SIDE_END_MARK);
  put(c, L::order_args_y, recomp::bx(c));
  if (!submit_control_order<L>(c, self, 1, SIDE_END_ORDER)) return;
  recomp::guest_return(c);
}

template <class L>
void send_pending_side_end_order(CpuState& c) {
  constexpr recomp::Routine self = L::send_pending_side_end_order;
  recomp::function_entry(c, self);
  if (get(c, L::pending_side_end_order) == 0) return recomp::guest_return(c);
  c.ebx = get(c, L::local_player_side);
  GUEST_CALL(c, L::submit_side_end_order, return_point(self, 1));
  if (request_done<L>(c)) put(c, L::pending_side_end_order, 0);
  recomp::guest_return(c);
}

template <class L>
void submit_leave_notice(CpuState& c) {
  constexpr recomp::Routine self = L::submit_leave_notice;
  recomp::function_entry(c, self);
  put(c, L::order_args_x, u16{get(c, L::local_player_side)});
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::read_link_slot_index, return_point(self, 1));
  } else {
    c.eax = get(c, L::link_slot_index);
  }
  put(c, L::order_args_y, recomp::ax(c));
  if (!submit_control_order<L>(c, self, 2, LEAVE_NOTICE)) return;
  recomp::guest_return(c);
}

template <class L>
void send_pending_leave_notice(CpuState& c) {
  constexpr recomp::Routine self = L::send_pending_leave_notice;
  recomp::function_entry(c, self);
  if (get(c, L::game_end_flag) != 0 || get(c, L::pending_leave_notice) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::submit_leave_notice, return_point(self, 1));
  if (request_done<L>(c)) put(c, L::pending_leave_notice, 0);
  recomp::guest_return(c);
}

template <class L>
void send_clock_order(CpuState& c) {
  constexpr recomp::Routine self = L::send_clock_order;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_on) == 0) return recomp::guest_return(c);
  if (get(c, L::clock_order_pending) != 0) {
    wr32(c, L::order_point, get(c, L::play_time_seconds) + CLOCK_ORDER_LEAD);
    if (!submit_control_order<L>(c, self, 1, CLOCK_ORDER)) return;
    if (get(c, L::order_not_queued) == 0) put(c, L::clock_order_pending, 0);
    return recomp::guest_return(c);
  }
  if (get(c, L::link_master_player) != get(c, L::local_player_side)) return recomp::guest_return(c);
  const u32 due = get(c, L::clock_order_due);
  if (get(c, L::play_time_seconds) < due) return recomp::guest_return(c);
  // The next due time counts from this one, not from the clock.
  put(c, L::clock_order_pending, 1);
  put(c, L::clock_order_due, due + CLOCK_ORDER_PERIOD);
  recomp::guest_return(c);
}

void send_pending_order_233(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::send_pending_order_233;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_on) == 0 || get(c, L::order_233_request) == 0) return recomp::guest_return(c);
  put(c, L::order_args_x, u16{1});
  wr8(c, L::order_point + 2, get(c, L::local_player_side));
  if (!submit_control_order<L>(c, self, 1, ORDER_233)) return;
  if (get(c, L::order_not_queued) == 0) put(c, L::order_233_request, 0);
  recomp::guest_return(c);
}

template <class L>
void run_link_state_check(CpuState& c) {
  constexpr recomp::Routine self = L::run_link_state_check;
  recomp::function_entry(c, self);
  c.cf = 0;
  if (get(c, L::link_play_on) == 0) return recomp::guest_return(c);
  if (get(c, L::state_sum_pending) != 0) {
    wr32(c, L::order_point, get(c, L::state_sum));
    if (!submit_control_order<L>(c, self, 1, STATE_SUM_ORDER)) return;
    if (get(c, L::order_not_queued) == 0) put(c, L::state_sum_pending, 0);
  }
  if (get(c, L::link_failure_countdown) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::draw_two_line_message, return_point(self, 2));
  if ((get(c, L::link_failure_countdown) & FAILURE_TO_TELL) != 0) {
    // The peers are told first; a notice that isn't queued is tried again.
    if (!submit_control_order<L>(c, self, 3, LINK_FAILURE_NOTICE)) return;
    if (get(c, L::order_not_queued) != 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    put(c, L::link_failure_countdown, FAILURE_FRAMES);
  }
  const u8 left = static_cast<u8>(get(c, L::link_failure_countdown) - 1);
  put(c, L::link_failure_countdown, left);
  if (left == 0) {
    GUEST_CALL(c, L::flush_link_packet, return_point(self, 4));
    constexpr recomp::Routine stop = L::is_dos ? L::link_quit_step : L::leave_linked_game;
    GUEST_CALL(c, stop, return_point(self, 5));
  }
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void compare_peer_state_sum(CpuState& c) {
  constexpr recomp::Routine self = L::compare_peer_state_sum;
  recomp::function_entry(c, self);
  if (rd32(c, L::order_point) == get(c, L::state_sum)) return recomp::guest_return(c);
  put(c, L::link_failure_countdown, FAILURE_FRAMES);
  put(c, L::link_failure_reason, SUMS_DIFFER);
  put(c, L::pointer_changed, 0);
  if constexpr (L::is_dos) {
    recomp::push32(c, c.ecx);
    recomp::set_cx(c, FAILURE_WAIT_FRAMES);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 1));
    c.ecx = recomp::pop32(c);
    GUEST_CALL_INDIRECT(c, get(c, L::text_screen_display_routine), return_point(self, 2));
    put(c, L::pointer_background_saved, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::clear_mouse_flag, return_point(self, 1));
    GUEST_CALL(c, L::present_frame_twice, return_point(self, 2));
    recomp::pop_all_registers(c);
  }
  put(c, L::pointer_state_flag, 1);
  recomp::guest_return(c);
}

template <class L>
void remove_link_player(CpuState& c) {
  constexpr recomp::Routine self = L::remove_link_player;
  recomp::function_entry(c, self);
  const u8 player = static_cast<u8>(get(c, L::order_args_x));
  const u32 slot = get(c, L::order_args_y);
  // The notice comes from a peer: a player or slot outside the tables
  // writes nothing outside them, and the rest of the removal goes on. The
  // Windows slot routine and the buffer reset keep to their own tables; the
  // DOS slot routine stores wherever it is sent, so it gets only a slot of
  // the table.
  c.eax = slot;
  if (!L::is_dos || slot < LINK_SLOTS) {
    constexpr recomp::Routine release = L::is_dos ? L::release_link_slot : L::mark_slot_255;
    GUEST_CALL(c, release, return_point(self, 1));
  }
  put(c, L::link_players_left, static_cast<u8>(get(c, L::link_players_left) - 1));
  c.eax = player;
  GUEST_CALL(c, L::reset_player_link_buffers, return_point(self, 2));
  if (player < LINK_PLAYERS) wr8(c, L::link_player_active + player, 0);
  if (get(c, L::link_master_player) == player) {
    // The next player up that is still in the game, wrapping within the
    // four; with none left the master stays.
    for (u32 step = 1; step < LINK_PLAYERS; ++step) {
      const u32 next = (player + step) % LINK_PLAYERS;
      if (rd8(c, L::link_player_active + next) != 0) {
        put(c, L::link_master_player, static_cast<u8>(next));
        break;
      }
      recomp::service_check(c);
    }
  }
  c.eax = 0;
  recomp::set_logic_flags(c, 0, 4);
  c.eax = player;
  GUEST_CALL(c, L::mark_link_player_gone, return_point(self, 3));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(submit_local_side_order_250)
KOLV_FOR_BOTH_RELEASES(submit_side_end_order)
KOLV_FOR_BOTH_RELEASES(send_pending_side_end_order)
KOLV_FOR_BOTH_RELEASES(submit_leave_notice)
KOLV_FOR_BOTH_RELEASES(send_pending_leave_notice)
KOLV_FOR_BOTH_RELEASES(send_clock_order)
KOLV_FOR_BOTH_RELEASES(run_link_state_check)
KOLV_FOR_BOTH_RELEASES(compare_peer_state_sum)
KOLV_FOR_BOTH_RELEASES(remove_link_player)

}  // namespace kolv
