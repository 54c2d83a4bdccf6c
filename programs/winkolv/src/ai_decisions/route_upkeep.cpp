// The computer player's route upkeep: every ranked region is staffed in
// turn, and units whose computer-player route has brought them into a
// territory of side 1 go back to their places in their groups.
#include "ai_decisions/upkeep.h"
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// The score table holds 64 entries of a region pointer and a score.
constexpr u32 score_entries = 64;
constexpr u32 score_entry_size = 8;

// The walk over the object table from the record at EBP with ECX records to
// go; `at_reroute` starts it at the reroute call of the current record.
template <class L>
void end_ai_moves_loop(CpuState& c, bool at_reroute) {
  constexpr recomp::Routine self = L::end_ai_moves_in_side_one_regions;
  constexpr u32 table_end = L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
  constexpr u32 object_route_flags = ObjectRecord::flags135;
  for (;;) {
    bool reroute = at_reroute;
    at_reroute = false;
    if (!reroute && (rd8(c, c.ebp + object_route_flags) & object_on_ai_route) != 0 &&
        (rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map) != 0) {
      recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
      push32(c, c.ebp);
      push32(c, c.ecx);
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
      c.ecx = pop32(c);
      c.ebp = pop32(c);
      if (!c.cf && rd8(c, c.esi + Region::owner) == 1) {
        wr8(c, c.ebp + object_route_flags, rd8(c, c.ebp + object_route_flags) & ~object_on_ai_route);
        reroute = true;
      }
    }
    if (reroute) {
      push32(c, c.ebp);
      push32(c, c.ecx);
      GUEST_CALL(c, L::reroute_unit_to_group_point, return_point(self, 2));
      c.ecx = pop32(c);
      c.ebp = pop32(c);
    }
    c.ebp += OBJECT_RECORD_SIZE;
    --c.ecx;
    // The table's end bounds a walk entered with a count of the caller's.
    if (c.ecx == 0 || c.ebp >= table_end) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void staff_scored_regions(CpuState& c) {
  constexpr recomp::Routine self = L::staff_scored_regions;
  recomp::function_entry(c, self);
  c.esi = L::region_score_table;
  c.ecx = get(c, L::region_score_count);
  if (c.ecx == 0) return recomp::guest_return(c);
  for (u32 entry = 0;; ++entry) {
    push32(c, c.esi);
    push32(c, c.ecx);
    c.esi = rd32(c, c.esi);
    GUEST_CALL(c, L::computer_player_order_helper, return_point(self, 1));
    c.ecx = pop32(c);
    c.esi = pop32(c);
    c.esi += score_entry_size;
    --c.ecx;
    // A count past the table's 64 entries stops at its end.
    if (c.ecx == 0 || entry + 1 == score_entries) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void end_ai_moves_in_side_one_regions(CpuState& c) {
  recomp::function_entry(c, L::end_ai_moves_in_side_one_regions);
  c.ebp = L::object_table;
  c.ecx = OBJECT_COUNT;
  end_ai_moves_loop<L>(c, false);
}

// Entered at the save of EBP and ECX before the reroute call: the unit at
// EBP is rerouted and the walk goes on with the caller's ECX.
void end_ai_moves_reroute_entry(CpuState& c) {
  recomp::function_entry(c, Win::end_ai_moves_reroute_entry);
  end_ai_moves_loop<Win>(c, true);
}

template <class L>
void reroute_unit_to_group_point(CpuState& c) {
  constexpr recomp::Routine self = L::reroute_unit_to_group_point;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::unit_order_blocked, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::release_object_paths, return_point(self, 2));
  if (static_cast<i8>(rd8(c, c.ebp + ObjectRecord::group_link)) < 1) return recomp::guest_return(c);

  c.eax = L::group_table + GROUP_RECORD_SIZE * rd8(c, c.ebp + ObjectRecord::group_index);
  put(c, L::current_group_record, c.eax);
  const u8 saved_flags = rd8(c, c.eax + GroupRecord::flags);
  c.edx = (c.edx & 0xFFFFFF00u) | saved_flags;
  wr8(c, c.eax + GroupRecord::flags, saved_flags | 1);
  push32(c, c.ebp);
  push32(c, c.ecx);
  GUEST_CALL(c, L::check_current_object_handlers, return_point(self, 3));
  c.ecx = pop32(c);
  c.ebp = pop32(c);
  wr8(c, get(c, L::current_group_record) + GroupRecord::flags, saved_flags);
  if (c.cf) return recomp::guest_return(c);

  c.eax = recomp::ax(c);
  c.ebx = recomp::bx(c);
  GUEST_CALL(c, L::set_object_path_point, return_point(self, 4));
  GUEST_CALL(c, L::start_object_path, return_point(self, 5));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(staff_scored_regions)
KOLV_FOR_BOTH_RELEASES(end_ai_moves_in_side_one_regions)
KOLV_FOR_BOTH_RELEASES(reroute_unit_to_group_point)

}  // namespace kolv
