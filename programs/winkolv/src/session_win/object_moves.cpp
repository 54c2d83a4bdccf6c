// The move steps of objects that the Windows session code holds: the step of
// an object under an order, the step of a moving object, what an object that
// is not moving does next (its route, its group, the map item it is on its
// way to), the pending direction, and the order that works towards a saved
// point.
#include "session_win/object_routines.h"
#include "session_win/session_body.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Advances objects by one step and decides what they do next. The two step routines pass the
// position through the shared step point to an update handler, count the frame on, and then split
// on byte +53: state 2 scans for something to react to, while other states go on in
// continue_object_route. That routine tries the group's meeting point, the claimed map item, the
// queued order and the pending direction before it follows the path. Group objects also keep bits
// and bytes of the record at current_group_record up to date. A helper that reports the call chain
// has ended makes its caller return at once.
void set_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) | bits); }
void clear_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) & ~bits); }

template <class L>
u32 current_group(CpuState& c) { return get(c, L::current_group_record); }

// The update handler moves the object through the step point.
template <class L>
bool run_update_handler(CpuState& c, u32 object, u32 return_address) {
  // The handler works on this shared pair, not on the object. The result is written back only if
  // the call goes on, so a false return leaves +44 and +46 as they were.
  put(c, L::step_point_x, rd16(c, object + 44));
  put(c, L::step_point_y, rd16(c, object + 46));
  c.ebx = rd8(c, object + 126);
  // An odd byte +126 means no handler. Even values advance by 2 per 4-byte table entry, hence the
  // doubling: 6 reads offset 12.
  if ((c.ebx & 1) == 0) {
    put(c, L::step_callback, L::advance_object_sequence.address);
    GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::object_update_handlers + 2 * c.ebx), return_address),
                   false);
  }
  wr16(c, object + 44, get(c, L::step_point_x));
  wr16(c, object + 46, get(c, L::step_point_y));
  return true;
}

// The step counter: at its end reloaded, and the frame moves on, 0 to 3.
template <class L>
bool count_step(CpuState& c, u32 object, u32 return_address) {
  const u8 step = rd8(c, object + 60) - 1;
  wr8(c, object + 60, step);
  // The reload comes when the counter passes below zero, not at zero: from 2 it goes 1, 0, then
  // 255, which is -1 as a signed byte, so the third call moves the frame on.
  if (static_cast<int8_t>(step) >= 0) return true;
  c.ebp = object;
  GUEST_GO_ON_OR(recomp::call_guest(c, L::set_object_counter_from_table, return_address), false);
  wr8(c, object + 50, (rd8(c, object + 50) + 1) & 3);
  return true;
}

// The doubled distance byte of a scan against the object's reach.
bool out_of_reach(CpuState& c, u32 object) { return static_cast<u8>(2 * recomp::dl(c)) > rd8(c, object + 4); }

}  // namespace

// Movement comes first, then the reaction to the surroundings. Both scans answer in DH and DL,
// with DH 255 for no result and DL a distance that is doubled and compared with byte +4.
template <class L>
void run_object_move_step(CpuState& c) {
  static constexpr recomp::Routine self = L::run_object_move_step;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  const u32 object = c.ebp;
  bool counted = false;
  if (rd8(c, object + 92) == 255) {
    c.ebx = current_group<L>(c);
    push32(c, c.ebx);
    GUEST_CALL(c, L::count_ready_group_members, at(1));
    c.ebx = pop32(c);
    // Any count in DL holds back the movement and the counters for this step, but the route or
    // scan below still runs.
    if (recomp::dl(c) != 0) {
      clear_bits(c, c.ebx + 9, 1);
      counted = true;  // no handler and no counters
    }
  }
  if (!counted) {
    // Bit 0x08 at +103 suppresses only the handler here: the coarse cell and the step counter
    // still go on, unlike in step_moving_object.
    if (rd8(c, object + 103) & 0x08) {
      if (rd8(c, object + 92) & 0x80) wr8(c, current_group<L>(c) + 17, rd8(c, object + 57));
    } else {
      if (!run_update_handler<L>(c, object, at(2))) return;
      if (rd8(c, object + 92) & 0x80) {
        wr8(c, current_group<L>(c) + 17, rd8(c, object + 57));
        if (rd8(c, current_group<L>(c) + 63) == 0) set_bits(c, current_group<L>(c) + 9, 1);
      }
    }
    c.ebp = object;
    GUEST_CALL(c, L::update_object_coarse_cell, at(3));
    if (!count_step<L>(c, object, at(4))) return;
  }
  put(c, L::move_step_marker, 2);
  c.ebp = object;
  // The route routine is entered in place of a return, so nothing below runs for other states.
  if (rd8(c, object + 53) != 2) return recomp::enter_guest_function(c, L::continue_object_route.address);

  recomp::set_al(c, 0);
  if (get(c, L::scan_variant_flag) != 0) {
    GUEST_CALL(c, L::toggle_object_flag_152, at(5));
    if (recomp::dh(c) == 255 || out_of_reach(c, object)) return recomp::guest_return(c);
    push32(c, c.eax);
    // A set carry means the scan found the target the object already has, and nothing is
    // classified again. EAX is kept for classify_object_map_item.
    GUEST_CALL(c, L::is_scan_target_current, at(6));
    c.eax = pop32(c);
    if (c.cf) return recomp::guest_return(c);
    GUEST_CALL(c, L::classify_object_map_item, at(7));
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::choose_move_direction, at(8));
  // A direction equal to the group's byte +59 is ignored too; run_move_action puts 255 there,
  // which excludes none.
  if (recomp::dh(c) == 255 || recomp::dh(c) == rd8(c, current_group<L>(c) + 59)) return recomp::guest_return(c);
  // With byte +4 at 80 a DL of 40 is still in reach and 41 is not.
  if (out_of_reach(c, object)) {
    GUEST_CALL(c, L::compare_object_sides, at(9));
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::reassign_object_from_player_query, at(10));
  recomp::guest_return(c);
}

// Does more for an object with byte +92 at 255 than run_object_move_step: it counts down, tests
// arrival and refreshes the group's byte +8 before moving. A set carry from the arrival test ends
// the step before any movement.
template <class L>
void step_moving_object(CpuState& c) {
  static constexpr recomp::Routine self = L::step_moving_object;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  const u32 object = c.ebp;
  bool waiting_for_members = false;
  if (rd8(c, object + 92) == 255) {
    // A set top bit is left over from the waiting branch below, which stores a negative word here;
    // it is cleared before the frame is used again.
    if (rd16(c, object + 50) & 0x8000) wr16(c, object + 50, 0);
    GUEST_CALL(c, L::count_down_countdown155, at(1));
    GUEST_CALL(c, L::check_saved_point_arrival, at(2));
    if (c.cf) return recomp::guest_return(c);
    c.ebp = object;
    GUEST_CALL(c, L::check_path_end_map_item, at(3));
    const u32 group = current_group<L>(c);
    c.ebx = group;
    if ((rd8(c, object + 111) & 0x04) == 0) wr8(c, group + 8, rd8(c, group + 60));
    // Comes after the copy from +60, so the 255 wins when both conditions hold.
    if ((rd8(c, object + 98) & 0x80) || (rd8(c, rd32(c, object + 16)) & 0x7F) == 23) wr8(c, group + 8, 255);
    c.ebp = object;
    GUEST_CALL(c, L::count_ready_group_members, at(4));
    c.ebx = group;
    if (recomp::dl(c) != 0) {
      clear_bits(c, group + 9, 1);
      // The word is negative for every byte +57, which lets the next step recognise it: a 2 gives
      // -6 - 8 = -14, stored as 0xFFF2.
      wr16(c, object + 50, static_cast<u16>(-static_cast<u8>(3 * rd8(c, object + 57)) - 8));
      waiting_for_members = true;
    }
  }
  if (!waiting_for_members) {
    const bool held = rd8(c, object + 103) & 0x08;
    if (held) {
      if (rd8(c, object + 92) & 0x80) wr8(c, current_group<L>(c) + 17, rd8(c, object + 57));
    } else {
      if (!run_update_handler<L>(c, object, at(5))) return;
      if (rd8(c, object + 92) & 0x80) {
        wr8(c, current_group<L>(c) + 17, rd8(c, object + 57));
        if (rd8(c, current_group<L>(c) + 63) == 0) set_bits(c, current_group<L>(c) + 9, 1);
      }
    }
    c.ebp = object;
    GUEST_CALL(c, L::update_object_coarse_cell, at(6));
    // A held object keeps its frame and counter as well as its position.
    if (!held && !count_step<L>(c, object, at(7))) return;
  }
  put(c, L::move_step_marker, 1);
  c.ebp = object;
  if (rd8(c, object + 53) != 2) return recomp::enter_guest_function(c, L::continue_object_route.address);

  // A nonzero byte +91 means the object is on its way to a map item, so it does not scan for
  // anything else.
  if (rd8(c, object + 91) != 0) return recomp::guest_return(c);
  recomp::set_al(c, 0);
  if (get(c, L::scan_variant_flag) != 0) {
    GUEST_CALL(c, L::toggle_object_flag_152, at(8));
    if (recomp::dh(c) == 255) {
      // With no scan result, a claim marked by both bits is given up and the substate cleared, so
      // the item is not held for nothing.
      if ((rd8(c, object + 49) & 0x08) && (rd8(c, object + 152) & 0x40)) {
        c.edi = object;
        GUEST_CALL(c, L::release_object_map_item_claim, at(9));
        c.ebp = object;
        GUEST_CALL(c, L::clear_object_substate_unless_flag, at(10));
      }
      return recomp::guest_return(c);
    }
    if (out_of_reach(c, object)) return recomp::guest_return(c);
    push32(c, c.eax);
    GUEST_CALL(c, L::is_scan_target_current, at(11));
    c.eax = pop32(c);
    if (c.cf) return recomp::guest_return(c);
    GUEST_CALL(c, L::classify_object_map_item, at(12));
    return recomp::guest_return(c);
  }
  if (rd8(c, current_group<L>(c) + 61) != 0 || rd8(c, object + 155) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::choose_move_direction, at(13));
  if (recomp::dh(c) == 255 || out_of_reach(c, object)) return recomp::guest_return(c);
  recomp::enter_guest_function(c, L::reassign_object_from_player_query.address);
}

// Byte +52 holds the direction to take up, with 255 for none, which ends the move. Otherwise it
// becomes byte +57, state 3 begins, and the frame word and step counter restart at zero. Byte +52
// itself is left unchanged.
template <class R>
void apply_pending_direction_for(CpuState& c) {
  recomp::function_entry(c, R::apply_pending_direction);
  const u32 object = c.ebp;
  recomp::set_al(c, rd8(c, object + 52));
  if (recomp::al(c) == 255) return recomp::enter_guest_function(c, R::end_object_move.address);
  wr8(c, object + 57, recomp::al(c));
  wr8(c, object + 53, 3);
  wr16(c, object + 50, 0);
  wr8(c, object + 60, 0);
  if (rd8(c, object + 92) & 0x80) clear_bits(c, get(c, R::current_group_record) + 9, 1);
  recomp::guest_return(c);
}
template void apply_pending_direction_for<Dos>(CpuState&);

// Gives the Windows form a plain name; this call is also what instantiates it.
void apply_pending_direction(CpuState& c) { apply_pending_direction_for<Win>(c); }

namespace {

// The group steps all its members, then the object's own orders.
template <class L>
void step_group(CpuState& c, u32 object, u32 return_address) {
  // Members are stepped before the object itself. Two return addresses are used up, the given one
  // and the next, so callers must leave both free.
  c.ebp = object;
  GUEST_CALL(c, L::for_each_group_member_object, return_address);
  GUEST_CALL(c, L::step_object_if_grouped, return_address + 1);
  recomp::guest_return(c);
}

// On the exact meeting point, the carry of test_group_meeting_point decides whether the group
// steps. Elsewhere it steps only if the item's x is 0xFFFF, the mark of an item that is gone;
// otherwise the object waits.
template <class L>
void group_point_test(CpuState& c, u32 object, u32 return_address) {
  const u32 group = current_group<L>(c);
  if (rd16(c, group + 50) == rd16(c, object + 44) && rd16(c, group + 56) == rd16(c, object + 46)) {
    push32(c, object);
    GUEST_CALL(c, L::test_group_meeting_point, return_address);
    c.ebp = pop32(c);
    if (c.cf) return step_group<L>(c, object, return_address + 1);
    return recomp::guest_return(c);
  }
  if (rd16(c, L::map_item_records + 40 * rd8(c, object + 54)) == 0xFFFF)
    return step_group<L>(c, object, return_address + 1);
  recomp::guest_return(c);
}

// An item taken up: the object becomes an object of the item's kind.
template <class L>
void take_up_item(CpuState& c, u32 object, u32 item, u32 return_address) {
  // The descriptor's offset divided by its size of 25 gives the index in AL and the remainder in
  // AH: offset 150 gives 6, remainder 0.
  c.eax = (c.eax & 0xFFFF0000u) | ((rd32(c, item + 4) - L::map_item_descriptors) & 0xFFFF);
  recomp::divide_u8(c, 25);
  put(c, L::working_point_x, recomp::ax(c));
  const u8 index = recomp::al(c);
  // An item that is gone or cannot be taken up ends the errand without touching the object's kind
  // or position.
  if (rd16(c, item) == 0xFFFF || rd8(c, L::map_item_take_up_flags + index) == 0) {
    wr8(c, object + 91, 0);
    return recomp::guest_return(c);
  }
  const u32 offsets = L::map_item_place_offsets + 4 * index;
  // The object is put on the item's place, offset by kind, before its coarse cell is recomputed,
  // and before the item's x is overwritten below.
  wr16(c, object + 44, static_cast<u16>(rd16(c, item) + rd16(c, offsets)));
  wr16(c, object + 46, static_cast<u16>(rd16(c, item + 2) + rd16(c, offsets + 2)));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::update_object_coarse_cell, return_address);
  GUEST_CALL(c, L::run_object_mode_handlers, return_address + 1);
  recomp::pop_all_registers(c);
  // Marks the item as gone for the tests on 0xFFFF in this source file.
  wr16(c, item, 0xFFFF);
  // The old kind must be saved before the next line replaces it.
  wr8(c, object + 138, rd8(c, object + 48));
  wr8(c, object + 48, index);
  c.ebp = object;
  if (rd8(c, object + 91) == 3) return recomp::enter_guest_function(c, L::relocate_object_and_reset_actions.address);
  // Only these four kinds go on to the regrouping below; the others are finished once the kind is
  // changed.
  if (index != 5 && index != 21 && index != 22 && index != 23) return recomp::guest_return(c);

  push32(c, c.ebp);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.esi);
  c.ebx = current_group<L>(c);
  GUEST_CALL(c, L::release_table16_refs, return_address + 2);
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.ebp = object;
  GUEST_CALL(c, L::run_type_group_rule, return_address + 3);
  wr8(c, object + 57, 6);
  c.ebp = object;
  GUEST_CALL(c, L::release_object_paths, return_address + 4);
  // The group index is carried over the sync call and written back, so update_object_group works
  // with the index from before it.
  const u8 group_index = rd8(c, object + 93);
  put(c, L::group_sync_byte, 0);
  c.ebp = object;
  GUEST_CALL(c, L::sync_object_group_and_ai_records, return_address + 5);
  wr8(c, object + 93, group_index);
  c.ebp = object;
  GUEST_CALL(c, L::update_object_group, return_address + 6);
  GUEST_CALL(c, L::bind_ai_record_to_region, return_address + 7);
  c.ebp = pop32(c);
  GUEST_CALL(c, L::announce_object_event_2099, return_address + 8);
  wr8(c, object + 91, 0);
  recomp::guest_return(c);
}

// The object is on its way to a map item it has claimed. Returns false when
// it has not arrived: the route goes on.
template <class L>
bool map_item_test(CpuState& c, u32 object, u32 return_address) {
  // 0xFFFF and 0xFFFE are special cases, not slots. For other values the low byte picks a 40-byte
  // record: 3 gives offset 120.
  const u16 slot = rd16(c, object + 54);
  if (slot == 0xFFFF) {
    wr8(c, object + 125, 2);
    wr8(c, object + 53, 25);
    if (rd32(c, object + 36) == 0x87654321u) {
      recomp::enter_guest_function(c, L::fatal_error_exit_14.address);
      return true;
    }
    wr8(c, object + 91, 0);
    clear_bits(c, object + 123, 0x08);
    const u16 value = rd16(c, L::state_25_values + 2 * rd16(c, object + 127));
    put(c, L::working_point_w, value);
    wr8(c, object + 50, static_cast<u8>(value));
    recomp::guest_return(c);
    return true;
  }
  if (slot == 0xFFFE) {
    wr8(c, object + 91, 0);
    // True tells the caller to stop, not that the call succeeded, so it is returned in both cases.
    if (recomp::call_guest(c, L::enter_state_42, return_address)) recomp::guest_return(c);
    return true;
  }
  const u32 item = L::map_item_records + 40 * rd8(c, object + 54);
  c.esi = item;
  if (rd8(c, item + 31) != 0) {
    recomp::guest_return(c);
    return true;
  }
  const int32_t dx = static_cast<int16_t>(rd16(c, item) - rd16(c, object + 44));
  const int32_t dy = static_cast<int16_t>(rd16(c, item + 2) - rd16(c, object + 46));
  // The limit is 20 squared and counts as arrived: 12 and 16 give exactly 400, while 13 and 16
  // give 425 and the route goes on.
  if (static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) > 400) return false;

  const u8 action = rd8(c, object + 91);
  if (action == 4) {
    const u8 flags = rd8(c, object + 49);
    if (flags & 0x60) {
      recomp::guest_return(c);
      return true;
    }
    GUEST_GO_ON_OR(recomp::call_guest(c, L::start_object_path, return_address + 1), true);
    // A clear carry means a path was started, so the claim stays. Only a set carry releases it and
    // moves the object to state 16.
    if (!c.cf) {
      recomp::guest_return(c);
      return true;
    }
    push32(c, c.edi);
    c.edi = object;
    GUEST_GO_ON_OR(recomp::call_guest(c, L::release_object_map_item_claim, return_address + 2), true);
    c.edi = pop32(c);
    wr8(c, object + 53, 16);
    wr8(c, object + 50, 0);
    wr8(c, object + 57, 0);
    wr8(c, object + 60, 2);
    recomp::guest_return(c);
    return true;
  }
  if (action == 5) {
    recomp::enter_guest_function(c, L::release_item_hold.address);
    return true;
  }
  clear_bits(c, object + 49, 0x08);
  if (action == 2) {
    wr8(c, object + 53, 6);
    wr8(c, object + 57, 4);
    wr8(c, object + 50, 0);
    wr8(c, object + 60, 3);
    wr8(c, object + 91, 0);
    recomp::guest_return(c);
    return true;
  }
  take_up_item<L>(c, object, item, return_address + 3);
  return true;
}

}  // namespace

// Handles the first matching case in a fixed order, so a group meeting outranks a map item, and
// that outranks the queued order and the pending direction. The path is followed only for an item
// not yet reached, a target order still under way, or when none of the cases applies.
template <class L>
void continue_object_route(CpuState& c) {
  static constexpr recomp::Routine self = L::continue_object_route;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, 10 * n); };
  const u32 object = c.ebp;
  const u8 state = rd8(c, object + 53);
  if ((rd8(c, object + 49) & 0x40) || (state >= 11 && state <= 14)) return recomp::guest_return(c);
  if (rd8(c, object + 92) & 0x80) clear_bits(c, current_group<L>(c) + 9, 1);
  clear_bits(c, object + 98, 0x40);
  if (rd8(c, object + 135) & 0x10) return group_point_test<L>(c, object, at(1));

  bool follow = false;
  if (rd8(c, object + 91) != 0) {
    if (map_item_test<L>(c, object, at(2))) return;
    follow = true;
  } else if (rd8(c, object + 111) & 1) {
    GUEST_CALL(c, L::copy_position_to_queued_record, at(3));
    return recomp::guest_return(c);
  } else if (rd8(c, object + 90) == 251) {
    // 251 is order 5 negated by run_target_action. With bit 0x20 clear and dword +20 zero, the 5
    // is put back, so the order counts as new again.
    if ((rd8(c, object + 49) & 0x20) == 0 && rd32(c, object + 20) == 0) {
      wr8(c, object + 90, 5);
      return recomp::guest_return(c);
    }
    follow = true;
  } else if (rd8(c, object + 52) != 255) {
    return recomp::enter_guest_function(c, L::apply_pending_direction.address);
  }
  (void)follow;

  // The path: on to the next waypoint, or the end of the leg.
  c.ebp = object;
  GUEST_CALL(c, L::advance_path_waypoint, at(4));
  if (recomp::al(c) != 0) {
    c.ebp = object;
    GUEST_CALL(c, L::start_object_path, at(5));
    return recomp::guest_return(c);
  }
  clear_bits(c, object + 135, 0x08);
  c.ebp = object;
  if (rd8(c, object + 98) & 0x20) {
    GUEST_CALL(c, L::detach_object_from_group, at(6));
    return recomp::guest_return(c);
  }
  const u8 link = rd8(c, object + 92);
  // Only links 1 to 127 go on from here; zero and values with the top bit set end the step.
  if (link == 0 || (link & 0x80)) return recomp::guest_return(c);
  if (rd8(c, object + 98) & 0x80) {
    clear_bits(c, object + 98, 0x80);
    const u32 group = current_group<L>(c);
    if ((rd8(c, group + 9) & 1) == 0) {
      // The group's byte +9 is changed only for the handlers' check: bit 0 is forced on, and the
      // whole old byte comes back from the stack afterwards, before the move starts.
      const u8 saved = rd8(c, group + 9);
      push32(c, saved);
      set_bits(c, group + 9, 1);
      GUEST_CALL(c, L::check_current_object_handlers, at(7));
      c.edi = current_group<L>(c);
      wr8(c, c.edi + 9, static_cast<u8>(pop32(c)));
      c.ebp = object;
      GUEST_CALL(c, L::start_move_to_point, at(8));
      return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::follow_path_step, at(9));
  recomp::guest_return(c);
}

// apply_pending_direction is not listed because both its forms are already provided above.
KOLV_FOR_BOTH_RELEASES(run_object_move_step)
KOLV_FOR_BOTH_RELEASES(step_moving_object)
KOLV_FOR_BOTH_RELEASES(continue_object_route)

}  // namespace kolv
