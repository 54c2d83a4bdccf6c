// The object pass: once per frame, the per-frame services over the whole map,
// then every object in play in table order, with its bookkeeping, its state
// handler and the queueing of its sprites.
#include "state_handlers/object_pass.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Moves the objects in play on by one step per call. run_object_pass drops finished paths, runs
// the map-wide services, then walks the object table and sends each object whose in-play bit is
// set to dispatch_object_state_handlers. That routine runs the pause and group timers, lets the
// pending action choose a state, calls the state's handler and goes on into the sprite queueing.
// The object travels in EBP, which is set again after calls that may change it.
constexpr u32 object_size = 184;
constexpr u32 objects = 240;
constexpr u8 no_group = 255;

template <class L>
u32 group_of(CpuState& c, u32 object) {
  // The index is not tested here: 255 would give an address 18360 bytes past the table's start, so
  // callers test for no_group before they use the record.
  return L::group_records + 72 * rd8(c, object + 93);
}

}  // namespace

template <class L>
void drop_finished_own_paths(CpuState& c) {
  recomp::function_entry(c, L::drop_finished_own_paths);
  for (u32 i = 0; i < objects; ++i) {
    const u32 object = L::object_table + object_size * i;
    const u32 path = rd32(c, object + 20);
    // A path whose dword at +4 is all ones is finished, and only the object's link to it is
    // cleared. The test for 0 comes first so that no path is read through an empty link.
    if ((rd8(c, object + 49) & 4) && path != 0 && rd32(c, path + 4) == 0xFFFFFFFFu) wr32(c, object + 20, 0);
  }
  // EBP and ECX get the values a finished register loop would leave: one past the last object, and
  // zero.
  c.ebp = L::object_table + object_size * objects;
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void run_object_pass(CpuState& c) {
  constexpr recomp::Routine self = L::run_object_pass;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::drop_finished_own_paths, return_point(self, 1));
  put(c, L::object_pause_seen, 0);
  const recomp::Routine services[] = {
      L::count_group_objects_per_cell, L::mark_map_item_cells,  L::build_pool_cell_grid,
      L::reset_marker_records,         L::count_units_per_side, L::count_structures_per_side,
      L::update_group_countdowns,      L::clear_ai_group_marks,
  };
  // The eight services use return points 2 to 9 and the dispatch below uses 10, so another service
  // would need the later numbers moved.
  for (u32 k = 0; k < std::size(services); ++k) GUEST_CALL(c, services[k], return_point(self, 2 + k));

  put(c, L::object_pass_index, 0);
  for (u32 i = 0; i < objects; ++i) {
    const u32 object = L::object_table + object_size * i;
    c.ebp = object;
    c.ecx = objects - i;
    if (rd8(c, object + 49) & 4) {
      if constexpr (!L::is_dos) {
        // The Windows release passes the low two bits of byte 49 in EAX and gets the object's
        // address back from the stack afterwards.
        recomp::push32(c, object);
        c.eax = rd8(c, object + 49) & 3;
      }
      GUEST_CALL(c, L::dispatch_object_state_handlers, return_point(self, 10));
      if constexpr (!L::is_dos) c.eax = recomp::pop32(c);
      c.ebp = object;
      // The test is signed: 255 to 32767 go back to 0, while a word with its top bit set is left
      // as it is.
      if (static_cast<int16_t>(rd16(c, object + 50)) >= 255) wr16(c, object + 50, 0);
    }
    // Done for all 240 slots, also for those not in play.
    wr8(c, object + 135, rd8(c, object + 135) & 0x7F);
    put(c, L::object_pass_index, get(c, L::object_pass_index) + 1);
    recomp::service_check(c);
  }
  put(c, L::new_actions_requested, 0);
  put(c, L::pass_cleared_flag, 0);
  recomp::guest_return(c);
}

template <class L>
void dispatch_object_state_handlers(CpuState& c) {
  constexpr recomp::Routine self = L::dispatch_object_state_handlers;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  // The early exit below pops this ECX; on the normal way out it is still on the stack when the
  // sprite queueing is entered.
  recomp::push32(c, c.ecx);
  const bool grouped = rd8(c, object + 93) != no_group;
  if constexpr (L::is_dos) {
    put(c, L::current_group_record, 0xFFFFFFFFu);
  } else {
    put(c, L::current_group_record, group_of<L>(c, object));
  }

  // A claimed map item that is gone ends state 61.
  if (rd8(c, object + 53) == 61 && rd16(c, L::map_item_records + 40 * rd8(c, object + 54)) == 0xFFFF) {
    wr8(c, object + 53, 0);
    // Clears bits 3 and 4.
    wr8(c, object + 135, rd8(c, object + 135) & 0xE7);
    if (grouped) {
      recomp::push_all_registers(c);
      c.esi = group_of<L>(c, object);
      GUEST_CALL(c, L::for_each_group_member_object, return_point(self, 1));
      GUEST_CALL(c, L::step_object_if_grouped, return_point(self, 2));
      recomp::pop_all_registers(c);
    }
  }
  if (rd8(c, object + 121) == 3) GUEST_CALL(c, L::lookup_type_parameter_record, return_point(self, 3));
  // A frame equal to the limit is still allowed: with a limit of 12, frame 12 stays and 13 starts
  // again at 0.
  if (rd8(c, L::state_frame_limits + rd8(c, object + 53)) < rd16(c, object + 50)) wr16(c, object + 50, 0);

  // The pause countdown.
  if (const u8 pause = rd8(c, object + 165); pause != 0) {
    // A pause does not end the dispatch: the rest of this routine still runs, with bits 2 and 4 of
    // byte 152 cleared.
    wr8(c, object + 165, pause - 1);
    put(c, L::object_pause_seen, 1);
    wr8(c, object + 152, rd8(c, object + 152) & 0xEB);
    if (grouped) wr8(c, group_of<L>(c, object) + 9, rd8(c, group_of<L>(c, object) + 9) & 0xDF);
  }

  // The object that stands for its group runs the group's timers.
  if (rd8(c, object + 92) != 0) {
    const u32 group = group_of<L>(c, object);
    put(c, L::current_group_record, group);
    c.eax = group;
    if (rd8(c, object + 92) >= 128) {
      const u8 frames = rd8(c, object + 108) + 1;
      // The count stops at 255 and does not wrap to 0.
      wr8(c, object + 108, frames == 0 ? 255 : frames);
      if (grouped) {
        if (const u8 path_countdown = rd8(c, group + 63); path_countdown != 0) {
          wr8(c, group + 63, path_countdown - 1);
          // The old value was 1, so the countdown ends on this step; a countdown already at 0 does
          // nothing.
          if (path_countdown == 1) {
            c.eax = group;
            GUEST_CALL(c, L::step_group_members_along_path, return_point(self, 4));
          }
        }
        // Values from 128 up are not counted down and stay as they are.
        if (const u8 report = rd8(c, group + 64); report >= 1 && report <= 127) {
          wr8(c, group + 64, report - 1);
          if (report == 1) {
            c.esi = object;
            c.eax = group;
            GUEST_CALL(c, L::report_group_countdown_end, return_point(self, 5));
          }
        }
        const u8 state = rd8(c, object + 53);
        if (rd8(c, group + 59) != 255 && state != 8 && rd8(c, group + 16) == 0 && state != 5 && state != 19)
          wr8(c, group + 59, 255);
      }
    }
  }

  // Bit 6 holds the object back after its timers: no idle action, no handler and no sprites in
  // this pass.
  if (rd8(c, object + 103) & 0x40) {
    c.ecx = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  if (get(c, L::idle_actions_enabled) != 0) GUEST_CALL(c, L::step_object_idle_actions, return_point(self, 6));
  GUEST_CALL(c, L::update_linked_object_slots, return_point(self, 7));
  if (const u8 countdown = rd8(c, object + 120); countdown != 0) wr8(c, object + 120, countdown - 1);

  // The pending action may give the state whose handler runs now.
  c.ebx = rd8(c, object + 53);
  GUEST_CALL(c, L::run_object_action_step, return_point(self, 8));
  // The action step may have put another state into EBX; its low byte alone picks the handler.
  c.ebx &= 0xFF;
  c.ebp = object;
  GUEST_CALL_INDIRECT(c, rd32(c, L::state_handler_table + 4 * c.ebx), return_point(self, 9));
  if (rd8(c, object + 103) & 0x20) {
    // The request bit is cleared before the call, so one request starts one action.
    wr8(c, object + 103, rd8(c, object + 103) & ~0x20);
    GUEST_CALL(c, L::start_new_action, return_point(self, 10));
  }
  c.ebp = object;
  // Control goes on into the sprite queueing without a return from here, so nothing can be added
  // after this line.
  recomp::enter_guest_function(c, L::queue_object_sprites_body.address);
}

template void drop_finished_own_paths<Dos>(CpuState&);
template void drop_finished_own_paths<Win>(CpuState&);
template void run_object_pass<Dos>(CpuState&);
template void run_object_pass<Win>(CpuState&);
template void dispatch_object_state_handlers<Dos>(CpuState&);
template void dispatch_object_state_handlers<Win>(CpuState&);

}  // namespace kolv
