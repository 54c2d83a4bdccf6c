// The order that drives an object towards its saved point or target: checks
// the engagement, approaches, makes one move step and, once the object is
// close to the point, ends the order by the object's mode.
#include "session_win/object_routines.h"
#include "session_win/session_body.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// Stands at offset 80 of the object when its order has a bare point, at offsets 82 and 84, in
// place of a target.
constexpr u16 no_reference = 3456;
template <class L>
constexpr u32 at(u32 n) {
  return return_point(L::run_saved_point_order, n);
}

void set_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) | bits); }
void clear_bits(CpuState& c, u32 address, u8 bits) { wr8(c, address, rd8(c, address) & ~bits); }

// Calls of the order, in their order, each with EBP = the object; false when
// one came back elsewhere.
template <class L>
bool calls(CpuState& c, u32 object, std::initializer_list<recomp::Routine> routines, u32 call_site) {
  for (recomp::Routine r : routines) {
    // EBP is set anew for every routine because the one before may have changed it. The calls take
    // consecutive site numbers: the two in give_up are 50 and 51.
    c.ebp = object;
    GUEST_GO_ON_OR(recomp::call_guest(c, r, at<L>(call_site++)), false);
  }
  return true;
}

template <class L>
bool released_paths(CpuState& c, u32 object, u32 call_site) {
  // The caller's registers come back unchanged, which the search for a new target below relies on
  // for ESI. After a false result they are not restored, and the caller must return at once.
  recomp::push_all_registers(c);
  c.ebp = object;
  GUEST_GO_ON_OR(recomp::call_guest(c, L::release_object_paths, at<L>(call_site)), false);
  recomp::pop_all_registers(c);
  return true;
}

// The order is given up: the paths released, the state reset, no action.
// The Windows release jumps to its own entry for this; the DOS release's
// session code holds the same lines in place.
template <class L>
void give_up(CpuState& c, u32 object) {
  if constexpr (!L::is_dos) {
    return recomp::enter_guest_function(c, L::drop_saved_point_order.address);
  } else {
    if (!calls<L>(c, object, {L::release_object_paths, L::reset_object_state_entry}, 50)) return;
    // Action 0 is what run_saved_point_order tests first, so a further run takes its branch for an
    // object without an action.
    wr8(c, object + 90, 0);
    recomp::guest_return(c);
  }
}

// The object faces the point and passes its action to the group (modes
// other than 15, 16 and 0 on arrival, and mode 15 on other tiles).
template <class L>
void arrive(CpuState& c, u32 object, u8 state, bool own_step_count, u16 px, u16 py, u32 call_site) {
  if (!released_paths<L>(c, object, call_site)) return;
  wr8(c, object + 53, state);
  wr8(c, object + 50, 0);
  recomp::set_al(c, get(c, L::action_step_count));
  // Either the global step count or a single step; mode 15 takes the single one.
  wr8(c, object + 60, own_step_count ? recomp::al(c) : 1);
  c.ebp = object;
  GUEST_CALL(c, L::prepare_mode_2_step, at<L>(call_site + 1));
  // Written after prepare_mode_2_step, so that 251 is the action that remains.
  wr8(c, object + 90, 251);
  // The direction runs from the object's position in AX and BX to the point in CX and DX, and
  // comes back in AL.
  recomp::set_ax(c, rd16(c, object + 44));
  recomp::set_bx(c, rd16(c, object + 46));
  recomp::set_cx(c, px);
  recomp::set_dx(c, py);
  GUEST_CALL(c, L::direction_from_delta, at<L>(call_site + 2));
  wr8(c, object + 57, recomp::al(c));
  if (!calls<L>(c, object, {L::get_object_direction_byte, L::pass_group_action_to_members}, call_site + 3)) return;
  recomp::guest_return(c);
}

// Modes 16 and 0 (and mode 15 on a tile of class 2): the object acts itself,
// a group member does, or it waits.
template <class L>
void hand_over(CpuState& c, u32 object) {
  c.ebp = object;
  // With byte 149 set the object carries out the action itself, and the group is not asked.
  if (rd8(c, object + 149) != 0) return recomp::enter_guest_function(c, L::start_saved_point_action.address);
  GUEST_CALL(c, L::sum_group_member_values, at<L>(40));
  // A sum of 0 over the group leaves nobody to act, so the order is given up. If the sum is not 0
  // but no member is found, the object waits.
  if (c.eax == 0) return give_up<L>(c, object);
  c.ebp = object;
  GUEST_CALL(c, L::find_group_member_by_state, at<L>(41));
  if (c.cf) return recomp::enter_guest_function(c, L::set_object_waiting.address);
  const u32 member = c.esi;
  // The member gets the object's point (80-84) and the words at 66 and 68, so that it acts on the
  // same order.
  for (u32 offset : {80u, 82u, 84u, 66u, 68u}) wr16(c, member + offset, rd16(c, object + offset));
  push32(c, object);
  c.ebp = member;
  GUEST_CALL(c, L::start_saved_point_action, at<L>(42));
  c.esi = c.ebp;
  c.ebp = pop32(c);
  // ESI now holds the object that acted. If that is the ordering object itself, it must not be set
  // waiting; otherwise it waits while the member acts.
  if (c.esi == c.ebp) return recomp::guest_return(c);
  GUEST_CALL(c, L::set_object_waiting, at<L>(43));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void run_saved_point_order(CpuState& c) {
  recomp::function_entry(c, L::run_saved_point_order);
  const u32 object = c.ebp;
  if (rd8(c, object + 90) == 0) {
    if (!calls<L>(c, object,
               {L::announce_group_event, L::release_object_paths, L::reset_object_state_entry, L::dispatch_object_state,
                L::update_object_state_marker, L::run_action_sequence},
               1))
      return;
    return recomp::guest_return(c);
  }

  bool approach = true;  // steps 2-9 of the order; false: step 10, no reference
  // A bare point is first tested for arrival. An order with a target skips that test and goes on
  // to the approach once the two checks below let it pass.
  if (rd16(c, object + 80) == no_reference) {
    approach = false;
  } else {
    GUEST_CALL(c, L::check_engaged_target, at<L>(6));
    // Carry from the engagement check ends this run and leaves the order in place.
    if (c.cf) return recomp::guest_return(c);
    c.ebp = object;
    GUEST_CALL(c, L::validate_target_and_retarget, at<L>(7));
    if (c.cf) {
      c.ebp = object;
      GUEST_CALL(c, L::reset_group_members_step, at<L>(8));
      return recomp::guest_return(c);
    }
  }

  u16 px = 0, py = 0;
  if (!approach) {
    if (rd8(c, object + 92) == 255) clear_bits(c, get(c, L::current_group_record) + 9, 1);
    px = rd16(c, object + 82);
    py = rd16(c, object + 84);
    recomp::set_cx(c, px);
    recomp::set_dx(c, py);
    // An own-side structure in a game alone drops the order.
    if (get(c, L::link_game_active) == 0 && (rd8(c, object + 49) & 3) == 1) {
      // The search for a structure may change registers, and CX and DX must still hold the point
      // afterwards.
      recomp::push_all_registers(c);
      recomp::set_ax(c, px);
      recomp::set_bx(c, py);
      GUEST_CALL(c, L::find_structure_at_point, at<L>(9));
      bool own = false;
      if (c.cf) {
        // The owner byte: the Windows release compares it whole, the DOS
        // release its side bits 0-1.
        const u8 owner = rd8(c, recomp::rd32(c, get(c, L::last_found_structure) + 30) + 8);
        // An owner byte of 5 counts as side 1 in the DOS release (5 & 3 = 1) but not in the
        // Windows release.
        own = (L::is_dos ? (owner & 3) : owner) == 1;
      }
      recomp::pop_all_registers(c);
      if (own) return give_up<L>(c, object);
    }
    // The class of the point.
    for (u32 r : {c.eax, c.ebx, c.ecx, c.edx, c.esi}) push32(c, r);
    recomp::set_ax(c, px);
    recomp::set_bx(c, py);
    GUEST_CALL(c, L::find_area_at_point, at<L>(10));
    bool classify = true;
    // An area at the point gives class 1 without a look at the tile.
    if (c.cf) {
      recomp::set_al(c, 1);
    } else {
      const u32 eax = c.eax, ebx = c.ebx;
      GUEST_CALL(c, L::find_map_item_at_point, at<L>(11));
      const bool item = c.cf;
      c.eax = eax;
      c.ebx = ebx;
      if (item) {
        // An item at the point skips the classing, and saved_point_class keeps its earlier value.
        classify = false;
      } else {
        c.ebp = object;
        GUEST_CALL(c, L::tile_class_for_object, at<L>(12));
      }
    }
    if (classify) {
      put(c, L::saved_point_class, recomp::al(c));
      // Class 0 ends the order: the paths are released and the state is reset.
      if (recomp::al(c) == 0) {
        if (!calls<L>(c, object,
                   {L::announce_group_event, L::release_object_paths, L::run_action_sequence,
                    L::reset_object_state_entry, L::update_object_state_marker},
                   13))
          return;
        // The five registers pushed before the classing come off in reverse order, on this early
        // way out as well as below; otherwise the guest return would find the wrong address on the
        // stack.
        c.esi = pop32(c), c.edx = pop32(c), c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c);
        return recomp::guest_return(c);
      }
    }
    c.esi = pop32(c), c.edx = pop32(c), c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c);
    recomp::set_cx(c, px);
    recomp::set_dx(c, py);
    c.ebp = object;
    GUEST_CALL(c, L::is_object_within_32_tiles, at<L>(18));
    // The Windows release masks the distance to its low six bits first.
    const u8 distance = L::is_dos ? recomp::al(c) : (recomp::al(c) & 0x3F);
    const u8 near = static_cast<u8>(distance * 4);
    // The object has arrived when four times the distance is below its byte 4: with 24 there,
    // distance 5 (20) is close enough and distance 6 (24) is not. Carry means it must still
    // approach.
    approach = c.cf || near >= rd8(c, object + 4);
    if (!approach) {
      // Arrived: by the object's mode.
      const u8 mode = rd8(c, object + 121);
      if (mode == 2) return recomp::enter_guest_function(c, L::fatal_error_exit_15.address);
      if (mode == 16 || mode == 0) return hand_over<L>(c, object);
      if (mode != 15) return arrive<L>(c, object, 19, true, px, py, 20);
      if (get(c, L::saved_point_class) != 2) {
        recomp::set_ax(c, px);
        recomp::set_bx(c, py);
        // The flag holds for this one search and is cleared straight after it.
        put(c, L::structure_search_all_flag, 1);
        GUEST_CALL(c, L::find_structure_at_point, at<L>(27));
        put(c, L::structure_search_all_flag, 0);
        // With a structure at the point, the sight check uses another table. The normal one is put
        // back right after the check, so that later checks do not use this one.
        if (c.cf) put(c, L::sight_table_pointer, L::sight_table_over_structures);
        recomp::set_ax(c, rd16(c, object + 44) + 8);
        recomp::set_bx(c, rd16(c, object + 46) + 8);
        recomp::set_cx(c, px + 8);
        recomp::set_dx(c, py + 8);
        GUEST_CALL(c, L::check_line_of_sight, at<L>(28));
        put(c, L::sight_table_pointer, L::sight_table_normal);
        // Carry from the sight check sends the object nearer although the distance would do.
        approach = c.cf;
      }
      if (!approach) {
        recomp::set_ax(c, px);
        recomp::set_bx(c, py);
        c.ebp = object;
        GUEST_CALL(c, L::tile_class_for_object, at<L>(29));
        if (recomp::al(c) == 2) return hand_over<L>(c, object);
        return arrive<L>(c, object, 65, false, px, py, 30);
      }
    }
  }

  // The re-entry point: approach, or a new target from the target's group.
  if (rd8(c, object + 111) & 0x80) wr8(c, object + 53, 2);
  if (rd16(c, object + 80) != no_reference) {
    c.ebp = object;
    GUEST_CALL(c, L::approach_saved_point, at<L>(31));
    if (c.cf) {
      if (!released_paths<L>(c, object, 32)) return;
      set_bits(c, object + 111, 0x20);
      // ESI is the target that approach_saved_point left, kept across the release of the paths.
      // The search starts from that target's group.
      c.esi = L::group_records + 72 * rd8(c, c.esi + 93);
      c.ebp = object;
      GUEST_CALL(c, L::find_nearest_object, at<L>(33));
      if (!c.cf) {
        clear_bits(c, object + 111, 0x80);
        // The object's address becomes its index: offset 920 / 184 = 5. The group record stores it
        // twice, and DH passes it to run_object_order. If no object is found, the order falls
        // through to the move step.
        c.eax = c.esi - L::object_table;
        recomp::divide_u8(c, 184);
        const u32 group = get(c, L::current_group_record);
        wr8(c, group + 59, recomp::al(c));
        wr8(c, group + 68, recomp::al(c));
        wr8(c, group + 61, 0);
        recomp::set_dh(c, recomp::al(c));
        c.ebp = object;
        GUEST_CALL(c, L::run_object_order, at<L>(34));
        return recomp::guest_return(c);
      }
    }
  }

  // One move step, with the object in state 2 for its length.
  push32(c, rd16(c, object + 44));
  push32(c, rd16(c, object + 46));
  c.eax = rd8(c, object + 53);
  push32(c, c.eax);
  wr8(c, object + 53, 2);
  put(c, L::move_ended_flag, 0);
  c.ebp = object;
  GUEST_CALL(c, L::run_object_move_step, at<L>(35));
  c.eax = pop32(c);
  // The state that the step left must be read before the old one is written back over it.
  const u8 left = rd8(c, object + 53);
  wr8(c, object + 53, recomp::al(c));
  recomp::set_cl(c, left);
  recomp::set_bx(c, pop32(c));
  recomp::set_ax(c, pop32(c));

  switch (left) {
    case 4:
    case 9:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 58:
    case 59:
    case 60:
    case 63:
      // In these states the step has begun something of its own, so its state replaces the
      // restored one and the order does nothing more in this run.
      wr8(c, object + 53, left);
      return recomp::guest_return(c);
    default:
      break;
  }
  const u8 flags = rd8(c, object + 49);
  // The step has not moved the object: the position is the same as before, no end of the move was
  // reported and neither bit 0x20 nor 0x40 is set. Action 5 then replaces the order's action.
  if (rd8(c, object + 96) != 0 && get(c, L::move_ended_flag) == 0 && rd16(c, object + 44) == recomp::ax(c) &&
      rd16(c, object + 46) == recomp::bx(c) && (flags & 0x60) == 0) {
    c.ebp = object;
    GUEST_CALL(c, L::prepare_mode_2_step, at<L>(36));
    wr8(c, object + 90, 5);
    return recomp::guest_return(c);
  }
  if (flags & 0x40) {
    set_bits(c, object + 98, 0x08);
    return recomp::guest_return(c);
  }
  // In these cases the restored state stands, and the countdown is not touched.
  if (rd8(c, object + 90) == 12 || left == 5 || left == 57 || left == 65 || left == 19) return recomp::guest_return(c);
  wr8(c, object + 53, 8);
  if (flags & 0x20) return recomp::guest_return(c);
  // A count of 1 goes to 0 and the order goes on; from 0 it becomes 255, which reads as -1, so the
  // count is set back to 0 and the action becomes 251.
  const u8 countdown = rd8(c, object + 102) - 1;
  wr8(c, object + 102, countdown);
  if (static_cast<int8_t>(countdown) >= 0) return recomp::guest_return(c);
  wr8(c, object + 102, 0);
  c.ebp = object;
  GUEST_CALL(c, L::prepare_mode_2_step, at<L>(37));
  wr8(c, object + 90, 251);
  recomp::guest_return(c);
}

void call_set_object_waiting(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::call_set_object_waiting);
  GUEST_CALL(c, L::set_object_waiting, return_point(L::call_set_object_waiting, 1));
  recomp::guest_return(c);
}

void drop_saved_point_order(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine here = L::drop_saved_point_order;
  recomp::function_entry(c, here);
  // Kept in a local because the first call may change EBP, which the second needs again. The steps
  // are the same as those give_up makes in place for the DOS release.
  const u32 object = c.ebp;
  GUEST_CALL(c, L::release_object_paths, return_point(here, 1));
  c.ebp = object;
  GUEST_CALL(c, L::reset_object_state_entry, return_point(here, 2));
  wr8(c, object + 90, 0);
  recomp::guest_return(c);
}

// The template's body is in this file only, so its instances have to be made here for the other
// files to link with.
KOLV_FOR_BOTH_RELEASES(run_saved_point_order)

}  // namespace kolv
