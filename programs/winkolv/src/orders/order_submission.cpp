// Every order passes through submit_order, which carries it out at once,
// hands it to the computer player's unit tasks, releases the group's task
// entries first, or in a linked game files it in the local side's schedule
// for a later tick and leaves its frame for the link code to send.
#include "orders/order_submission.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The due tick of an order given now: `delay` ticks after `tick`, on the
// ring of ticks 129-187. The game's data keeps the delay below 60 and the
// tick on the ring; anything else is brought back onto the ring, so that no
// entry outside the side's 59 is ever taken.
u8 due_tick(u8 tick, u8 delay) {
  if (delay > SCHEDULE_ENTRIES) delay = SCHEDULE_ENTRIES;
  u8 due = static_cast<u8>(tick + delay);
  if (due > LAST_DUE_TICK) due = static_cast<u8>(due - SCHEDULE_ENTRIES);
  while (due > LAST_DUE_TICK) due = static_cast<u8>(due - SCHEDULE_ENTRIES);
  while (due < FIRST_DUE_TICK) due = static_cast<u8>(due + SCHEDULE_ENTRIES);
  return due;
}

// The link path: files the order in the local side's schedule and builds
// its frame. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool send_linked_order(CpuState& c) {
  constexpr recomp::Routine self = L::submit_order;
  const u32 table = L::order_schedule_tables + SCHEDULE_TABLE_SIZE * (get(c, L::local_player_side) & 3);
  recomp::set_al(c, 2);  // the message kind of an order
  c.esi = 0xFFFFFFFFu;
  c.ebx = table;
  GUEST_CALL_OR(c, L::claim_link_output, return_point(self, 2), false);
  if (c.cf) {
    put(c, L::order_retry_flag, 1);
    return true;
  }
  const u8 due = due_tick(get(c, L::link_tick), get(c, L::order_delay_ticks));
  const u32 record = rd32(c, table + 4 * static_cast<u8>(due + 127));
  const u8 code = get(c, L::order_code);
  wr8(c, record, due);
  wr8(c, record + 1, code);
  const u32 object = get(c, L::order_object);
  wr16(c, record + 2, code < FIRST_GAME_COMMAND ? rd8(c, object + ObjectRecord::group_index) : object & 0xFFFF);
  if (code == ORDER_CODE_EXTRA)
    for (u32 k = 0; k < 6; ++k) wr32(c, record + 10 + 4 * k, rd32(c, L::order_extra + 4 * k));
  wr32(c, record + 4, rd32(c, L::order_point));
  wr16(c, record + 8, rd16(c, L::order_point + 4));
  c.edi = record;
  GUEST_CALL_OR(c, L::build_order_packet, return_point(self, 3), false);
  return true;
}

}  // namespace

template <class L>
void submit_order(CpuState& c) {
  constexpr recomp::Routine self = L::submit_order;
  recomp::function_entry(c, self);
  put(c, L::order_retry_flag, 0);
  const u8 code = get(c, L::order_code);

  bool decide_here = false;
  if (code == ORDER_CODE_MEMBER && rd8(c, get(c, L::order_object) + ObjectRecord::mode) == 2) {
    GUEST_CALL(c, L::empty_order_hook, return_point(self, 1));
    decide_here = true;
  }
  bool group_path = false;
  if (!decide_here) {
    if (get(c, L::local_order_flag) != 0) {
      group_path = true;
    } else if (get(c, L::link_play_flag) != 0 && get(c, L::link_phase) == 2) {
      if (get(c, L::link_hold_flag) != 0) {
        put(c, L::order_retry_flag, 1);
        return recomp::guest_return(c);
      }
      if (send_linked_order<L>(c)) recomp::guest_return(c);
      return;
    }
  }

  if (!group_path && (get(c, L::task_routing_word) & 0xFF) != 0) {
    if (get(c, L::internal_order_flag) != 0) {
      group_path = true;
    } else if (get(c, L::order_code) < FIRST_GAME_COMMAND && get(c, L::link_play_flag) == 0) {
      c.ebp = get(c, L::order_object);
      if ((rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask) == 1) {
        GUEST_CALL(c, L::route_order_to_tasks, return_point(self, 4));
        return recomp::guest_return(c);
      }
    }
  }

  if (group_path) {
    c.ebp = get(c, L::order_object);
    c.ebx = L::group_table;
    if (L::is_dos || c.ebp >= 0x4000)
      c.ebx += static_cast<u16>(GROUP_RECORD_SIZE * rd8(c, c.ebp + ObjectRecord::group_index));
    GUEST_CALL(c, L::release_table16_refs, return_point(self, 5));
    GUEST_CALL(c, L::execute_order, return_point(self, 6));
    return recomp::guest_return(c);
  }

  GUEST_CALL(c, L::execute_order, return_point(self, 7));
  put(c, L::order_retry_flag, 1);
  recomp::guest_return(c);
}

template <class L>
void run_order_schedules(CpuState& c) {
  constexpr recomp::Routine self = L::run_order_schedules;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_flag) != 0) {
    for (u32 side = 0; side < SIDE_COUNT; ++side) {
      c.esi = L::order_schedule_tables + SCHEDULE_TABLE_SIZE * side;
      c.edi = side;
      GUEST_CALL(c, L::run_player_order_schedule, return_point(self, 1 + side));
    }
  }
  recomp::guest_return(c);
}

template <class L>
void run_link_sync(CpuState& c) {
  recomp::function_entry(c, L::run_link_sync);
  if (get(c, L::link_play_flag) != 0) GUEST_CALL(c, L::link_sync_step, return_point(L::run_link_sync, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(submit_order)
KOLV_FOR_BOTH_RELEASES(run_order_schedules)
KOLV_FOR_BOTH_RELEASES(run_link_sync)

}  // namespace kolv
