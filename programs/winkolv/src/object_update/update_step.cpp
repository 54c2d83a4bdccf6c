// The per-object update step: the pre-steps, the start of a pending path,
// the move through the object's update handler with the frame's movement
// sound, and the branch that ends the step.
#include "cpu/instructions.h"
#include "object_update/object_update.h"
#include "object_update/update_branches.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

namespace {

// The call sites of the step, in source order.
enum Site : u32 {
  held_check = 1,
  null_step,
  weapon_phase,
  weapon_cycle,
  trample,
  group_member,
  path_start,
  path_advance,
  screen_test,
  update_handler,
  direction_restore,
  coarse_cell,
  move_animation,
};

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::step_object_update_mode, site);
}

// The movement-sound category of an object kind: the first match wins.
constexpr struct {
  u8 kind;
  u8 category;
} kind_category[] = {{38, 5}, {25, 3}, {6, 2}, {30, 1}, {34, 4}, {24, 3}, {32, 7}, {36, 2}};

u8 movement_sound_category(u8 kind) {
  for (const auto& entry : kind_category)
    if (entry.kind == kind) return entry.category;
  return 0;
}

// The path restarts at most once per node of the path table: each turn
// drops a node, so a longer run can only be a broken chain.
template <class L>
[[nodiscard]] bool start_pending_path(CpuState& c) {
  const u32 o = c.ebp;
  for (u32 turn = 0; turn <= L::path_node_count; ++turn) {
    GUEST_CALL_OR(c, L::start_object_path, at<L>(path_start), false);
    if (!c.cf) break;
    GUEST_CALL_OR(c, L::advance_path_waypoint, at<L>(path_advance), false);
    if (c.cf || recomp::al(c) != 0) break;
    recomp::service_check(c);
  }
  wr8(c, o + ObjectRecord::state, 9);
  c.edi = object_queued_record<L>(c, o);
  wr8(c, c.edi + QueuedRecord::path_flags,
      (rd8(c, c.edi + QueuedRecord::path_flags) | moving_along_path) & ~path_start_pending);
  return true;
}

// The frame's movement sound: the view x of the last moving object on
// screen, and the category of the first whose kind has one.
template <class L>
[[nodiscard]] bool note_movement_sound(CpuState& c) {
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::is_on_screen, at<L>(screen_test), false);
  if (!c.cf) {
    const i16 x = get(c, L::last_onscreen_x);
    put(c, L::move_sound_x, static_cast<u16>(x < 0 ? 0 : x > 255 ? 255 : x));
    if (get(c, L::move_sound_category) == 0)
      put(c, L::move_sound_category, movement_sound_category(rd8(c, c.ebp + ObjectRecord::kind)));
  }
  recomp::pop_all_registers(c);
  return true;
}

// Moves the object through its update handler; the point the handler leaves
// becomes the object's position.
template <class L>
[[nodiscard]] bool move_object(CpuState& c) {
  const u32 o = c.ebp;
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  put(c, L::saved_object_point_x, recomp::ax(c));
  put(c, L::saved_object_point_y, recomp::bx(c));
  if (!note_movement_sound<L>(c)) return false;
  c.ebx = rd8(c, o + ObjectField::update_handler);
  put(c, L::step_callback, L::check_step_mode1_object.address);
  put(c, L::direction_hold_flag, 0);
  const u32 handler = rd32(c, L::object_update_handler_table + 2 * c.ebx);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, handler, at<L>(update_handler)), false);
  GUEST_CALL_OR(c, L::count_down_direction_restore, at<L>(direction_restore), false);
  wr8(c, o + ObjectField::grade_flags, get(c, L::saved_grade_byte));
  const u16 new_x = get(c, L::saved_object_point_x);
  const u16 new_y = get(c, L::saved_object_point_y);
  recomp::set_cx(c, rd16(c, o + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, o + ObjectRecord::y));
  wr16(c, o + ObjectRecord::x, new_x);
  wr16(c, o + ObjectRecord::y, new_y);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  GUEST_CALL_OR(c, L::update_object_coarse_cell, at<L>(coarse_cell), false);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  recomp::set_cx(c, recomp::cx(c) - get(c, L::saved_object_point_x));
  recomp::set_dx(c, recomp::dx(c) - get(c, L::saved_object_point_y));
  recomp::set_cx(c, recomp::cx(c) | recomp::dx(c));
  if (recomp::cx(c) != 0) GUEST_CALL_OR(c, L::step_object_move_animation, at<L>(move_animation), false);
  return true;
}

// Steps 1 to 8 of the update; the branch tells how the step ends.
template <class L>
UpdateEnd update_object(CpuState& c) {
  const u32 o = c.ebp;
  put(c, L::start_new_action_flag, 0);
  GUEST_CALL_OR(c, L::check_held_object, at<L>(held_check), UpdateEnd::unwound);
  GUEST_CALL_OR(c, L::null_update_step, at<L>(null_step), UpdateEnd::unwound);
  GUEST_CALL_OR(c, L::step_weapon_phase, at<L>(weapon_phase), UpdateEnd::unwound);
  GUEST_CALL_OR(c, L::step_weapon_cycle, at<L>(weapon_cycle), UpdateEnd::unwound);
  GUEST_CALL_OR(c, L::trample_and_scatter_enemies, at<L>(trample), UpdateEnd::unwound);

  const u8 timer = static_cast<u8>(rd8(c, o + ObjectField::route_timer) - 1);
  wr8(c, o + ObjectField::route_timer, (timer & 0x80) != 0 ? 0 : timer);

  c.edi = object_queued_record<L>(c, o);
  const i8 link = static_cast<i8>(rd8(c, o + ObjectRecord::group_link));
  if (link > 0) GUEST_CALL_OR(c, L::step_group_member, at<L>(group_member), UpdateEnd::unwound);

  const u8 path_flags = rd8(c, c.edi + QueuedRecord::path_flags);
  if ((path_flags & path_start_pending) != 0) {
    if ((rd8(c, o + ObjectRecord::side_flags) & side_no_path_restart) == 0 && !start_pending_path<L>(c))
      return UpdateEnd::unwound;
  } else if ((path_flags & moving_along_path) == 0) {
    put(c, L::start_new_action_flag, 1);
  } else if ((rd8(c, o + ObjectRecord::flags103) & not_moved) == 0 && !move_object<L>(c)) {
    return UpdateEnd::unwound;
  }

  c.edi = object_queued_record<L>(c, o);
  if ((rd8(c, o + ObjectRecord::flags103) & fires_at_saved_point) != 0) return fire_at_saved_point<L>(c);
  if ((rd8(c, o + ObjectRecord::side_flags) & side_holds) != 0) return hold_in_place<L>(c);
  return scan_for_targets<L>(c);
}

}  // namespace

// The finishing step: a new action when the step asked for one.
template <class L>
bool finish_update(CpuState& c, u32 return_address) {
  if (get(c, L::start_new_action_flag) != 0) GUEST_CALL_OR(c, L::start_new_action, return_address, false);
  return true;
}

template <class L>
void step_object_update_mode(CpuState& c) {
  constexpr recomp::Routine self = L::step_object_update_mode;
  recomp::function_entry(c, self);
  switch (update_object<L>(c)) {
    case UpdateEnd::unwound:
      return;
    case UpdateEnd::finish:
      if (!finish_update<L>(c, recomp::return_point(self, finishing_site))) return;
      break;
    case UpdateEnd::done:
      break;
  }
  recomp::guest_return(c);
}

// The alert countdown of the DOS release's second entry: the weapon stands
// down when it runs out; then the finishing step, with the flag as it is.
void count_down_alert_and_finish(CpuState& c) {
  constexpr recomp::Routine self = Dos::count_down_alert_and_finish;
  recomp::function_entry(c, self);
  const u8 left = static_cast<u8>(rd8(c, c.edi + QueuedRecord::alert_countdown) - 1);
  if ((left & 0x80) == 0) {
    wr8(c, c.edi + QueuedRecord::alert_countdown, left);
  } else {
    wr8(c, c.edi + QueuedRecord::alert_countdown, 0);
    GUEST_CALL(c, Dos::stand_down_object_weapon, recomp::return_point(self, 1));
  }
  if (!finish_update<Dos>(c, recomp::return_point(self, 2))) return;
  recomp::guest_return(c);
}

template bool finish_update<Dos>(CpuState&, u32);
template bool finish_update<Win>(CpuState&, u32);
KOLV_FOR_BOTH_RELEASES(step_object_update_mode)

}  // namespace kolv
