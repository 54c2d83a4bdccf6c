// The move and target actions of objects, which the session code of both
// releases holds: the action handlers are entered with the caller's EBX
// pushed, return to the action dispatcher's caller with the object's new
// state in EBX, or go on in another routine that returns there.
#include "session_win/object_routines.h"
#include "session_win/queued_record.h"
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

// Carries out two kinds of order on the object at EBP by changing registers and guest memory. The
// move order drops the old claim and paths, copies the saved point at +80 and +82 into a path
// node, then plans and starts a path. The target order resolves a target, then steps about near
// it, moves towards it or gives it up; a point target with an empty group sum can turn into a move
// order. Both update the record at current_group_record and negate byte +90 once the order runs.
// The tag below, in word +80, moves the coordinates to +82 and +84.
constexpr u16 point_target_tag = 3456;

void set_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) | bits); }
void clear_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) & ~bits); }

// The state of an object in mode 1 once its move or target action starts.
u8 move_state_of_kind(u8 kind) {
  switch (kind) {
    case 6:
      return 9;
    case 25:
      return 54;
    case 30:
      return 55;
    case 32:
      return 56;
    case 34:
      return 58;
    case 36:
      return 59;
    case 38:
      return 60;
    default:
      return 53;
  }
}

// Agrees with move_state_of_kind on kinds 6 and 24, but kind 34 gives 56 here and 58 there, and a
// kind in neither list gives 9 here and 53 there, so the two tables cannot be merged.
u8 target_state_of_kind(u8 kind) {
  switch (kind) {
    case 24:
      return 53;
    case 25:
      return 54;
    case 30:
      return 55;
    case 32:
    case 34:
      return 56;
    case 36:
      return 59;
    case 38:
      return 60;
    default:
      return 9;
  }
}

// The handler's "return": the caller's EBX from the stack, and RET.
void return_with_callers_ebx(CpuState& c) {
  // EBX lies on top of the return address, so it must come off before the return is taken.
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

// The movement settings of a saved point of kind 3, or of kind 4 for kinds 24
// and 25 in mode 1.
void set_move_mode(CpuState& c, u32 object, u8 mode) {
  wr8(c, object + 137, mode);
  set_bits(c, object + 152, 0x10);
  // A byte +165 that is already running keeps its value; only a zero is replaced by 32.
  if (rd8(c, object + 165) == 0) wr8(c, object + 165, 32);
}

}  // namespace

// Works in fixed stages: release the old claim and paths, set group and mode bits from word +84,
// fill a path node, plan the route, update the group, and start the path last. The carry of
// start_object_path picks the ending: clear returns a new state in EBX, set leaves the decision to
// check_path_end_map_item.
template <class L>
void run_move_action(CpuState& c) {
  constexpr recomp::Routine self = L::run_move_action;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  push32(c, c.ebp);
  // Usable only while the EBP pushed above is still on the stack, that is, up to the pop before
  // plan_route_step; later it would take the wrong words.
  const auto leave = [&] {
    c.ebp = pop32(c);
    return_with_callers_ebx(c);
  };
  c.edi = object;
  GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 1));
  if (rd8(c, object + 121) == 2) return leave();
  c.ebp = object;
  GUEST_CALL(c, L::release_object_paths, return_point(self, 2));
  if ((rd8(c, object + 49) & 0x40) && (rd8(c, object + 111) & 0x10)) return leave();
  clear_bits(c, object + 111, 0x20);
  clear_bits(c, object + 49, 0x40);
  const u16 saved_kind = rd16(c, object + 84);
  // Bit 0x08 of the group's byte +9 is rebuilt from this order: cleared first, then set if word
  // +84 is not zero.
  if (rd8(c, object + 92) == 255) {
    const u32 group = get(c, L::current_group_record);
    clear_bits(c, group + 9, 0x08);
    if (saved_kind != 0) set_bits(c, group + 9, 0x08);
  }
  if (saved_kind == 3) set_move_mode(c, object, 12);
  const u8 kind = rd8(c, object + 48);
  if (saved_kind == 4 && rd8(c, object + 121) == 1 && (kind == 24 || kind == 25)) set_move_mode(c, object, 2);

  // A free node of the path table for the saved point.
  u32 node = L::path_nodes;
  // A node is 8 bytes and is free while its second dword is 0xFFFFFFFF; node 2 starts 16 bytes
  // into the table. The count bounds the scan, so a full table leaves the address just past the
  // end and the order is dropped, with the old paths already released.
  for (u32 i = 0; i < L::path_node_count && rd32(c, node + 4) != 0xFFFFFFFFu; ++i) {
    node += 8;
    recomp::service_check(c);
  }
  if (node == L::path_nodes + 8 * L::path_node_count) return leave();
  wr16(c, node, rd16(c, object + 80));
  wr16(c, node + 2, rd16(c, object + 82));
  // Zero in place of 0xFFFFFFFF takes the node out of the free ones before any further routine
  // runs.
  wr32(c, node + 4, 0);
  c.esi = node;
  c.ecx = 19;
  c.ebx = node + 4;
  c.ebp = pop32(c);
  GUEST_CALL(c, L::plan_route_step, return_point(self, 3));
  c.ebp = object;
  // EAX from plan_route_step is kept aside because the next call takes the node in EAX; the two
  // checks after it get the planned value back.
  push32(c, c.eax);
  c.eax = node;
  GUEST_CALL(c, L::find_object_by_cell_entry, return_point(self, 4));
  c.eax = pop32(c);
  GUEST_CALL(c, L::check_path_start_on_structure, return_point(self, 5));
  GUEST_CALL(c, L::check_path_start_on_structure_kind36, return_point(self, 6));

  recomp::set_al(c, 0);
  if (rd8(c, object + 92) == 255) {
    // Both masks clear bit 0, which is set again below if the group's point is on a structure. The
    // Windows mask 0xF4 clears bits 1 and 3 as well.
    wr8(c, object + 177, rd8(c, object + 177) & (L::is_dos ? 0xFE : 0xF4));
    recomp::push_all_registers(c);
    // Saved so that whatever the structure lookup stores here does not outlast this block. It went
    // on the stack after the registers and must come off before them.
    push32(c, get(c, L::last_found_structure));
    const u32 group = L::group_records + 72 * rd8(c, object + 93);
    bool on_structure = false;
    if (rd8(c, group + 58) == 1) {
      push32(c, c.esi);
      push32(c, c.edi);
      recomp::set_ax(c, rd16(c, group + 44));
      recomp::set_bx(c, rd16(c, group + 46));
      c.ebp = group;
      GUEST_CALL(c, L::is_type_zero_structure_at_point, return_point(self, 7));
      on_structure = c.cf;
      c.edi = pop32(c);
      c.esi = pop32(c);
    }
    if (on_structure) set_bits(c, object + 177, 1);
    put(c, L::last_found_structure, pop32(c));
    recomp::pop_all_registers(c);
    if (on_structure) GUEST_CALL(c, L::set_group_standard_sprite, return_point(self, 8));
    const u32 current = get(c, L::current_group_record);
    if ((rd8(c, object + 111) & 0x10) == 0) {
      // 255 rules out no direction in run_object_move_step, which compares DH with this byte but
      // has already returned on a DH of 255.
      wr8(c, current + 59, 255);
      if (rd8(c, object + 152) & 0x20) {
        wr8(c, current + 61, 120);
        // With byte +16 at zero the 120 becomes 30. While byte +61 is not zero, step_moving_object
        // returns before it reaches choose_move_direction.
        if (rd8(c, current + 16) == 0) wr8(c, current + 61, 120 >> 2);
      }
    }
    clear_bits(c, object + 152, 0x20);
    // Undoes a 255 that step_moving_object may have put in byte +8.
    wr8(c, current + 8, rd8(c, current + 60));
  }

  // The carry of start_object_path is tested only after both pops, which works because a pop
  // changes no flags.
  push32(c, c.eax);
  GUEST_CALL(c, L::start_object_path, return_point(self, 9));
  c.eax = pop32(c);
  c.ebx = pop32(c);  // the caller's EBX
  if (c.cf) {
    GUEST_CALL(c, L::check_path_end_map_item, return_point(self, 10));
    if (!c.cf) return recomp::enter_guest_function(c, L::run_action_sequence.address);
    return recomp::guest_return(c);
  }
  // 2 is the state returned outside mode 1. In mode 1 the state for the kind replaces BL and is
  // also written to byte +53.
  c.ebx = 2;
  // The Windows release swaps AL with byte +95 and puts the old value back in
  // mode 1; the DOS release stores AL (0) both times.
  const u8 previous = rd8(c, object + 95);
  wr8(c, object + 95, recomp::al(c));
  if constexpr (!L::is_dos) recomp::set_al(c, previous);
  if (rd8(c, object + 121) == 1) {
    recomp::set_bl(c, move_state_of_kind(kind));
    wr8(c, object + 53, recomp::bl(c));
    wr8(c, object + 95, L::is_dos ? recomp::al(c) : previous);
    c.edi = object_queued_record<L>(c, object);
    clear_bits(c, object + 49, 0x10);
    clear_bits(c, object + 98, 0x08);
    // Sets bit 0 and clears bit 1, leaving the rest: 0x06 becomes 0x05.
    if ((rd8(c, object + 111) & 1) == 0) wr8(c, c.edi + 23, (rd8(c, c.edi + 23) | 1) & ~2);
  }
  clear_bits(c, object + 103, 0x80);
  // A negated order number marks an order under way: 1 becomes 255. Negating twice would make it
  // look new again.
  wr8(c, object + 90, static_cast<u8>(-static_cast<int8_t>(rd8(c, object + 90))));
  recomp::guest_return(c);
}

// For callers that have not pushed EBX themselves; without this push the handler's exits would pop
// the return address as EBX.
template <class L>
void call_move_action(CpuState& c) {
  recomp::function_entry(c, L::call_move_action);
  push32(c, c.ebx);
  run_move_action<L>(c);
}

namespace {

// The target's end: the caller's EBX replaced by the object's state.
void return_state(CpuState& c, u32 object) {
  // The value is not wanted, but it has to leave the stack to uncover the return address.
  pop32(c);
  c.ebx = rd8(c, object + 53);
  recomp::guest_return(c);
}

}  // namespace

// Rewrites the order as a plain move to AX, BX: word +84 becomes 2, so no movement mode is set,
// and order 1 in byte +90 is later negated. The caller's EBX must still be on the stack, since
// run_move_action pops it.
void switch_to_move_action(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::switch_to_move_action);
  wr16(c, c.ebp + 80, recomp::ax(c));
  wr16(c, c.ebp + 82, recomp::bx(c));
  wr16(c, c.ebp + 84, 2);
  wr8(c, c.ebp + 90, 1);
  run_move_action<Win>(c);
}

// Each pass ends in one of three ways: the target is lost, the order becomes a move, or the
// distance test runs with the point in AX, BX. Only a lost target whose replacement is again a
// target order makes another pass.
template <class L>
void run_target_action(CpuState& c) {
  static constexpr recomp::Routine self = L::run_target_action;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const auto at = [](u32 n) { return return_point(self, n); };
  for (;;) {
    if (rd8(c, object + 121) == 2) return recomp::enter_guest_function(c, L::fatal_error_exit_15.address);
    clear_bits(c, object + 152, 0x20);
    c.edi = object;
    GUEST_CALL(c, L::release_object_map_item_claim, at(1));
    c.ebp = object;
    c.ebx = get(c, L::current_group_record);
    clear_bits(c, c.ebx + 9, 0x08);
    wr8(c, c.ebx + 61, 0);

    bool lost = false;
    bool distance_test = false;
    if (rd16(c, object + 80) != point_target_tag) {
      GUEST_CALL(c, L::is_enemy_target, at(2));
      if (c.cf) {
        lost = true;
      } else {
        push32(c, c.esi);
        GUEST_CALL(c, L::release_object_paths, at(3));
        c.esi = pop32(c);
        clear_bits(c, object + 111, 0x20);
        if (rd8(c, object + 84) != 0) set_bits(c, object + 111, 0x20);
        recomp::set_ax(c, rd16(c, c.esi + 44));
        recomp::set_bx(c, rd16(c, c.esi + 46));
        distance_test = true;
      }
    } else {
      GUEST_CALL(c, L::release_object_paths, at(4));
      recomp::set_ax(c, rd16(c, object + 82));
      recomp::set_bx(c, rd16(c, object + 84));
      put(c, L::target_point_x, recomp::ax(c));
      put(c, L::target_point_y, recomp::bx(c));
      bool item_near = false;
      if (rd8(c, object + 48) == 38) {
        GUEST_CALL(c, L::find_map_item_of_kind_near_point, at(5));
        item_near = c.cf;
        if constexpr (L::is_dos) c.edi = get(c, L::found_map_item);
      }
      if (item_near) {
        distance_test = true;
      } else {
        recomp::push_all_registers(c);
        GUEST_CALL(c, L::find_area_at_point, at(6));
        // Starts at 1 so that a carry from find_area_at_point counts as occupied without asking
        // for the tile class.
        u8 occupied = 1;
        if (!c.cf) {
          put(c, L::blocked_point_x, recomp::ax(c));
          put(c, L::blocked_point_y, recomp::bx(c));
          c.ebp = object;
          GUEST_CALL(c, L::tile_class_for_object, at(7));
          occupied = recomp::al(c);
        }
        recomp::pop_all_registers(c);
        bool item_there = occupied != 0;
        if (!item_there) {
          GUEST_CALL(c, L::find_map_item_at_point, at(8));
          item_there = c.cf;
        }
        if (!item_there) {
          lost = true;
        } else {
          push32(c, c.eax);
          GUEST_CALL(c, L::sum_group_member_values, at(9));
          const u32 sum = c.eax;
          c.eax = pop32(c);
          const u8 mode = rd8(c, object + 121);
          // The sum comes back in EAX, so the point's x was pushed around the call.
          if (sum == 0 && (mode == 16 || mode == 0)) {
            if constexpr (!L::is_dos) return recomp::enter_guest_function(c, L::switch_to_move_action.address);
            // The DOS release turns the order into a plain move here and
            // finishes it with the caller's EBX still pushed.
            wr16(c, object + 80, recomp::ax(c));
            wr16(c, object + 82, recomp::bx(c));
            wr16(c, object + 84, 2);
            wr8(c, object + 90, 1);
            return run_move_action<L>(c);
          }
          distance_test = true;
        }
      }
    }

    if (lost) {
      const u32 group = get(c, L::current_group_record);
      c.ebx = group;
      // Must be compared before byte +90 is cleared. A match in all four fields means the lost
      // order is the group's own, and the object is halted.
      const bool group_target =
          rd8(c, object + 90) == rd8(c, group + 58) && rd16(c, object + 80) == rd16(c, group + 44) &&
          rd16(c, object + 82) == rd16(c, group + 46) && rd16(c, object + 84) == rd16(c, group + 48);
      if (group_target) {
        c.eax = group;
        GUEST_CALL(c, L::halt_object_in_place, at(10));
        GUEST_CALL(c, L::release_object_paths, at(11));
        GUEST_CALL(c, L::reset_object_state_entry, at(12));
        GUEST_CALL(c, L::update_object_state_marker, at(13));
        GUEST_CALL(c, L::check_point_clear_of_structures, at(14));
        return return_state(c, object);
      }
      if ((rd8(c, object + 92) & 0x80) == 0) {
        wr8(c, object + 90, 0);
        GUEST_CALL(c, L::release_object_paths, at(15));
        GUEST_CALL(c, L::reset_object_state_entry, at(16));
        GUEST_CALL(c, L::check_point_clear_of_structures, at(17));
        return return_state(c, object);
      }
      clear_bits(c, object + 103, 0x80);
      // Cleared first, so a 5 found after start_new_action can only come from that call.
      wr8(c, object + 90, 0);
      GUEST_CALL(c, L::start_new_action, at(18));
      if (rd8(c, object + 90) == 5) {
        recomp::service_check(c);
        continue;  // a new target action starts over on the same stack
      }
      return return_state(c, object);
    }

    // The distance test, with AX, BX = the point to go to.
    (void)distance_test;
    const u16 px = recomp::ax(c), py = recomp::bx(c);
    put(c, L::target_point_x, px);
    put(c, L::target_point_y, py);
    // Differences wrap to signed 16 bits, and the squares are added unsigned because two of 32768
    // would sum to 2^31. The limit is 32 squared: 20 and 24 give 976, near; 20 and 25 give 1025,
    // not near.
    const int32_t dx = static_cast<int16_t>(px - rd16(c, object + 44));
    const int32_t dy = static_cast<int16_t>(py - rd16(c, object + 46));
    const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
    if (d <= 1024) {
      // Near: a small random step.
      GUEST_CALL(c, L::random_next, at(19));
      const u32 first = c.eax;
      GUEST_CALL(c, L::random_next, at(20));
      const u32 second = c.eax;
      // The low three bits less 4 give -4 to 3: a random 13 gives 5 - 4 = 1.
      c.ebx = (first & 7) - 4;
      c.eax = (second & 7) - 4;
      if constexpr (L::is_dos) c.ecx = (second | 0xFFFFFFF8u) | c.ebx;
      recomp::set_ax(c, recomp::ax(c) + rd16(c, object + 44));
      recomp::set_bx(c, recomp::bx(c) + rd16(c, object + 46));
      GUEST_CALL(c, L::clear_object_substate_unless_flag, at(21));
      // An object already in state 8 gets its frame and step counter back after the call, so they
      // do not restart.
      const bool keep_counters = rd8(c, object + 53) == 8;
      const u8 frame = rd8(c, object + 50), step = rd8(c, object + 60);
      wr8(c, object + 102, 0);
      GUEST_CALL(c, L::check_object_target_still_valid, at(22));
      if (keep_counters) {
        wr8(c, object + 50, frame);
        wr8(c, object + 60, step);
      }
    } else {
      bool move = false;
      if (rd8(c, object + 121) != 15 && rd16(c, object + 80) == point_target_tag) {
        c.ecx = get(c, L::target_point_x) & 0xFFFF;
        c.edx = get(c, L::target_point_y) & 0xFFFF;
        GUEST_CALL(c, L::is_object_within_32_tiles, at(23));
        // The DOS release takes four times the byte unmasked, the Windows
        // release five times its low six bits.
        const u8 reach = L::is_dos ? static_cast<u8>(4 * recomp::al(c)) : static_cast<u8>(5 * (recomp::al(c) & 63));
        move = c.cf || reach >= rd8(c, object + 4);
      } else {
        GUEST_CALL(c, L::approach_saved_point, at(24));
        // Here a clear carry means move, the reverse of the branch above.
        move = !c.cf;
      }
      if (move) {
        recomp::set_ax(c, get(c, L::target_point_x));
        recomp::set_bx(c, get(c, L::target_point_y));
        wr8(c, object + 102, 0);
        GUEST_CALL(c, L::check_object_target_still_valid, at(25));
      }
    }

    // The end of a run.
    wr8(c, object + 90, static_cast<u8>(-static_cast<int8_t>(rd8(c, object + 90))));
    c.ebp = object;
    GUEST_CALL(c, L::update_object_action_state, at(26));
    pop32(c);
    if (rd8(c, object + 121) != 1) {
      c.ebx = 8;
      wr8(c, object + 95, 1);
      return recomp::guest_return(c);
    }
    c.ebx = target_state_of_kind(rd8(c, object + 48));
    set_bits(c, object + 98, 0x08);
    c.edi = object_queued_record<L>(c, object);
    wr16(c, c.edi + 14, rd16(c, object + 82));
    wr16(c, c.edi + 16, rd16(c, object + 84));
    return recomp::guest_return(c);
  }
}

// The template bodies are visible only in this source file, so each release must be instantiated
// here for other units to link.
template void run_move_action<Dos>(CpuState&);
template void run_move_action<Win>(CpuState&);
template void run_target_action<Dos>(CpuState&);
template void run_target_action<Win>(CpuState&);
template void call_move_action<Dos>(CpuState&);
template void call_move_action<Win>(CpuState&);

}  // namespace kolv
