// The steps of a plan, one per frame: the start cell and the clearing of the
// marker grid, the goal line, then the walks (walk_drivers.cpp) and the
// choice at the end (route_commit.cpp); and the giving up of a plan.
#include "routes/plan_steps.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "routes/route_planner.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// Terrain code 30 is closed while a plan marks its goal line.
constexpr u32 goal_line_closed_code = 30;
constexpr u8 order_given = 0x08;     // +98 bit 3
constexpr u8 queued_for_route = 0x40;  // +98 bit 6
// This is bit 3 alone, while goal_line.cpp tests bits 2 and 3 under the same name. Giving up a
// plan therefore leaves bit 2 set, and with it the own path still goes before the leader's
// position.
constexpr u8 own_path_first = 0x08;  // +135 bit 3

// Clears `bands` bands of 16 rows of the marker grid, going on from EDI.
template <class L>
[[nodiscard]] bool fill_bands(CpuState& c, recomp::Routine self, u32 bands) {
  // The return points start at 2 because the calling steps use point 1 for their other call.
  for (u32 k = 0; k < bands; ++k) GUEST_CALL_OR(c, L::fill_marker_rows, recomp::return_point(self, 2 + k), false);
  return true;
}

template <class L>
void end_plan(CpuState& c) {
  wr8(c, get(c, L::route_object) + RouteObject::plan_running, 0);
  put(c, L::route_step, no_plan);
}

// Finishing step: the choice and commit, then the plan's end. A retry
// comes back elsewhere on the guest stack and skips the end.
template <class L>
void finish_walks(CpuState& c, recomp::Routine self) {
  // A retry has already set up the plan again when control leaves here; running end_plan after it
  // would stop the plan that has just been restarted.
  GUEST_CALL(c, L::choose_and_commit_route, recomp::return_point(self, 1));
  end_plan<L>(c);
  recomp::guest_return(c);
}

}  // namespace

// First of the steps chained through route_step, where each stores the address of the next.
// Clearing is spread over three of them, with 3, 3 and 2 bands of 16 rows, which makes the 128
// rows of the grid.
template <class L>
void start_route_plan(CpuState& c) {
  constexpr recomp::Routine self = L::start_route_plan;
  recomp::function_entry(c, self);
  c.ebp = get(c, L::route_object);
  GUEST_CALL(c, L::set_route_start_cell, recomp::return_point(self, 1));
  // Only this step sets the two registers. The later clearing steps go on with what EDI holds when
  // they are entered, so it must not be reset between them.
  c.eax = 0;
  c.edi = 0;
  if (!fill_bands<L>(c, self, 3)) return;
  put(c, L::route_step, L::route_plan_clear_2.address);
  recomp::guest_return(c);
}

template <class L>
void route_plan_clear_2(CpuState& c) {
  constexpr recomp::Routine self = L::route_plan_clear_2;
  recomp::function_entry(c, self);
  if (!fill_bands<L>(c, self, 3)) return;
  put(c, L::route_step, L::route_plan_clear_3.address);
  recomp::guest_return(c);
}

template <class L>
void route_plan_clear_3(CpuState& c) {
  constexpr recomp::Routine self = L::route_plan_clear_3;
  recomp::function_entry(c, self);
  if (!fill_bands<L>(c, self, 2)) return;
  GUEST_CALL(c, L::clear_route_candidates, recomp::return_point(self, 1));
  put(c, L::route_step, L::route_plan_mark_goal.address);
  recomp::guest_return(c);
}

template <class L>
void route_plan_mark_goal(CpuState& c) {
  constexpr recomp::Routine self = L::route_plan_mark_goal;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::route_object);
  c.ebp = object;
  const bool large = rd8(c, object + ObjectRecord::mode) == 1;
  // mark_goal_line accepts code 30 before it looks at the table, so closing this entry does not
  // keep the line from being marked there. Afterwards the entry is set to 0, whatever it held
  // before.
  wr8(c, rd32(c, object + ObjectRecord::terrain_table) + goal_line_closed_code, never_passable);
  GUEST_CALL(c, L::mark_goal_line, recomp::return_point(self, 1));
  wr8(c, rd32(c, object + ObjectRecord::terrain_table) + goal_line_closed_code, 0);
  if (!large) {
    put(c, L::route_step, L::run_small_walks.address);
    return recomp::guest_return(c);
  }
  // The carry is still that of mark_goal_line: no goal was found. Only a large object gives up for
  // it; a small one has already gone on to its walks. The finishing step will not run, so the plan
  // is ended here.
  if (c.cf) {
    c.ebp = object;
    GUEST_CALL(c, L::abandon_route_plan, recomp::return_point(self, 2));
    end_plan<L>(c);
    return recomp::guest_return(c);
  }
  put(c, L::route_step, L::run_large_walks.address);
  recomp::guest_return(c);
}

template <class L>
void finish_small_walks(CpuState& c) {
  recomp::function_entry(c, L::finish_small_walks);
  finish_walks<L>(c, L::finish_small_walks);
}

template <class L>
void finish_large_walks(CpuState& c) {
  recomp::function_entry(c, L::finish_large_walks);
  finish_walks<L>(c, L::finish_large_walks);
}

template <class L>
void set_route_start_cell(CpuState& c) {
  recomp::function_entry(c, L::set_route_start_cell);
  const u32 object = c.ebp;
  if (rd8(c, object + ObjectRecord::mode) != 1) {
    put(c, L::route_start_cell, rd32(c, object + RouteObject::route_start));
    return recomp::guest_return(c);
  }
  // Each plan of a large object starts from the other corner of its body. At (100,100) a toggle of
  // 1 gives (93,92), column 5 and row 5, cell 645; a toggle of 0 gives (108,108), cell 774. The
  // flip must come before the goal line is set up, which reads the same toggle.
  const u8 toggle = ~rd8(c, object + RouteObject::route_toggle) & 1;
  wr8(c, object + RouteObject::route_toggle, toggle);
  u16 x = rd16(c, object + ObjectRecord::x), y = rd16(c, object + ObjectRecord::y);
  if (toggle == 1) {
    x -= 7, y -= 8;
  } else {
    x += 8, y += 8;
  }
  c.ebx = terrain_cell<L>(u32{static_cast<u16>(y & 0xFFF0)} * 8 + (x >> 4));
  put(c, L::route_start_cell, c.ebx);
  recomp::guest_return(c);
}

// The link byte decides how much is undone. With 1 to 127 the object loses its own-path bit and
// its paths but keeps its order bit; with 0 or 128 and above the order goes too, and the latter
// are first halted with their group record in EAX. EBP is loaded again before each further call
// that needs the object.
template <class L>
void abandon_route_plan(CpuState& c) {
  constexpr recomp::Routine self = L::abandon_route_plan;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const auto clear_bits = [&c, object](u32 field, u8 bits) { wr8(c, object + field, rd8(c, object + field) & ~bits); };
  clear_bits(ObjectRecord::side_flags, route_wanted);
  const u8 link = rd8(c, object + ObjectRecord::group_link);
  if (link >= 1 && link <= 127) {
    clear_bits(ObjectRecord::flags135, own_path_first);
    GUEST_CALL(c, L::release_object_paths, recomp::return_point(self, 1));
    c.ebp = object;
    GUEST_CALL(c, L::reset_object_state, recomp::return_point(self, 2));
    return recomp::guest_return(c);
  }
  if (link != 0) {
    c.eax = group_record<L>(rd8(c, object + ObjectRecord::group_index));
    GUEST_CALL(c, L::halt_object_in_place, recomp::return_point(self, 3));
    c.ebp = object;
  }
  clear_bits(ObjectRecord::flags98, order_given);
  GUEST_CALL(c, L::release_object_paths, recomp::return_point(self, 4));
  c.ebp = object;
  GUEST_CALL(c, L::reset_object_state, recomp::return_point(self, 5));
  c.ebp = object;
  if (rd8(c, object + ObjectRecord::mode) == 1) {
    const u32 queued = rd32(c, object + ObjectRecord::queued_record);
    // Both 0 and -1 stand for no record here, and writing through either would hit unrelated
    // memory.
    if (queued != 0 && queued != 0xFFFFFFFFu) wr8(c, queued + 23, rd8(c, queued + 23) & ~3u);
    clear_bits(ObjectRecord::flags98, queued_for_route);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_route_plan)
KOLV_FOR_BOTH_RELEASES(route_plan_clear_2)
KOLV_FOR_BOTH_RELEASES(route_plan_clear_3)
KOLV_FOR_BOTH_RELEASES(route_plan_mark_goal)
KOLV_FOR_BOTH_RELEASES(finish_small_walks)
KOLV_FOR_BOTH_RELEASES(finish_large_walks)
KOLV_FOR_BOTH_RELEASES(set_route_start_cell)
KOLV_FOR_BOTH_RELEASES(abandon_route_plan)

}  // namespace kolv
