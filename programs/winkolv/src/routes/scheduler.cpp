// The detour planner runs as steps over frames: once per frame it either
// picks the next object that asks for a route, or runs the plan's current
// step with the plan's registers as the last step left them.
#include "routes/scheduler.h"

#include "object_actions/group_record.h"
#include "routes/route_planner.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr8;

// Terrain codes of the sides' own ground, and of the ground that only some
// modes may cross.
constexpr u32 first_side_code = 24;
constexpr u32 mode_crossing_code = 28;

bool kind_never_crosses(u8 kind) { return kind == 34 || kind == 32 || kind == 36 || kind == 38; }

// The object after `object` in the table, round the end to the first.
template <class L>
u32 next_object(u32 object) {
  constexpr u32 last = L::object_table + (OBJECT_COUNT - 1) * OBJECT_RECORD_SIZE;
  // A plan object outside the table (none yet) counts as the slot before
  // the first.
  if (object < L::object_table || object > last || (object - L::object_table) % OBJECT_RECORD_SIZE != 0)
    return L::object_table;
  return object == last ? L::object_table : object + OBJECT_RECORD_SIZE;
}

}  // namespace

template <class L>
void run_route_planner_step(CpuState& c) {
  constexpr recomp::Routine self = L::run_route_planner_step;
  recomp::function_entry(c, self);
  if (get(c, L::route_step) == no_plan) {
    u32 object = get(c, L::route_object);
    for (u32 k = 0; k < OBJECT_COUNT; ++k) {
      object = next_object<L>(object);
      if (rd8(c, object + ObjectRecord::side_flags) & route_wanted) {
        put(c, L::route_object, object);
        put(c, L::route_step, L::start_route_plan.address);
        put(c, L::route_mark_reach, first_reach);
        break;
      }
    }
    return recomp::guest_return(c);
  }

  const u32 object = get(c, L::route_object);
  c.ebp = object;
  put(c, L::current_group_record, group_record<L>(rd8(c, object + ObjectRecord::group_index)));
  const u32 terrain = recomp::rd32(c, object + ObjectRecord::terrain_table);
  wr8(c, terrain + first_side_code, never_passable);
  wr8(c, terrain + first_side_code + 1, never_passable);
  wr8(c, terrain + first_side_code + (rd8(c, object + ObjectRecord::side_flags) & side_mask), 0);
  wr8(c, terrain + mode_crossing_code, never_passable);
  const u8 mode = rd8(c, object + ObjectRecord::mode);
  if (!kind_never_crosses(rd8(c, object + ObjectRecord::kind)) && (mode == 1 || mode == 3))
    wr8(c, terrain + mode_crossing_code, 0);
  const u32 movement = recomp::rd32(c, object + RouteObject::movement_table);
  const u8 kept_24 = rd8(c, movement + first_side_code);
  const u8 kept_25 = rd8(c, movement + first_side_code + 1);
  wr8(c, movement + first_side_code, rd8(c, terrain + first_side_code));
  wr8(c, movement + first_side_code + 1, rd8(c, terrain + first_side_code + 1));

  u32* const regs[7] = {&c.eax, &c.ebx, &c.ecx, &c.edx, &c.esi, &c.edi, &c.ebp};
  for (u32 k = 0; k < 7; ++k) *regs[k] = recomp::rd32(c, L::route_register_save_area + 4 * k);
  GUEST_CALL_INDIRECT(c, get(c, L::route_step), recomp::return_point(self, 1));
  for (u32 k = 0; k < 7; ++k) recomp::wr32(c, L::route_register_save_area + 4 * k, *regs[k]);

  wr8(c, movement + first_side_code, kept_24);
  wr8(c, movement + first_side_code + 1, kept_25);
  wr8(c, terrain + mode_crossing_code, never_passable);
  recomp::guest_return(c);
}

template <class L>
void fill_marker_rows(CpuState& c) {
  recomp::function_entry(c, L::fill_marker_rows);
  const u32 grid = get(c, L::route_grid);
  for (u32 k = 0; k < 512; ++k, c.edi += 4) recomp::wr32(c, grid + c.edi, c.eax);
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void clear_route_candidates(CpuState& c) {
  recomp::function_entry(c, L::clear_route_candidates);
  c.edi = L::route_candidate_table;
  c.eax = 0xFFFFFFFFu;
  for (u32 k = 0; k < ROUTE_CANDIDATE_COUNT * ROUTE_CANDIDATE_SIZE / 4; ++k, c.edi += 4) recomp::wr32(c, c.edi, c.eax);
  c.ecx = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_route_planner_step)
KOLV_FOR_BOTH_RELEASES(fill_marker_rows)
KOLV_FOR_BOTH_RELEASES(clear_route_candidates)

}  // namespace kolv
