// One turn of the computer player's unit tasks: twelve passes in a fixed
// order, each over a whole table. Tasks are cancelled and ended before idle
// units get new ones, map items come before the frontier.
//
// The frontier step: an idle unit found in two turns in a territory whose
// neighbours all belong to side 1 is sent to the front. The DOS release
// sends it to the first own territory that borders a foreign one; the
// Windows release draws one of the foreign territories bordering its own.
#include "ai_tasks/unit_task_pipeline.h"

#include <array>

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u8 computer_side = 1;
inline constexpr u8 no_task = 255;
inline constexpr u8 frontier_task = 10;
inline constexpr u8 move_order = 1;
// Territory flags that send units to a start zone instead: never a frontier.
inline constexpr u8 start_zone_flags = 0x03;
inline constexpr u8 idle_turns_before_advance = 2;
inline constexpr u32 frontier_candidate_room = 64;
inline constexpr u32 pipeline_call_size = 5;

bool owned_by_side_one(CpuState& c, u32 region) { return rd8(c, region + Region::owner) == computer_side; }

// The territories the last neighbour search listed, bounded by the table.
template <class L>
u32 listed_neighbours(CpuState& c) {
  const u32 count = get(c, L::zone_candidate_count);
  return count < REGION_COUNT ? count : REGION_COUNT;
}

// Whether a territory the neighbour search listed belongs to another side.
template <class L>
bool lists_foreign_neighbour(CpuState& c) {
  const u32 count = listed_neighbours<L>(c);
  for (u32 k = 0; k < count; ++k) {
    if (!owned_by_side_one(c, rd32(c, L::neighbour_region_list + 4 * k))) return true;
    recomp::service_check(c);
  }
  return false;
}

// A move order for the unit at EBP to the centre of the territory's target tile.
template <class L>
[[nodiscard]] bool order_to_target_tile(CpuState& c, u32 region, u32 site) {
  put(c, L::order_object, c.ebp);
  put(c, L::order_code, move_order);
  put(c, L::order_args_z, 0);
  put(c, L::order_args_x, static_cast<u16>(rd8(c, region + Region::target_tile_x) * 16u + 8u));
  put(c, L::order_args_y, static_cast<u16>(rd8(c, region + Region::target_tile_y) * 16u + 8u));
  GUEST_CALL_OR(c, L::submit_order, return_point(L::order_unit_to_frontier_region, site), false);
  return true;
}

}  // namespace

template <class L>
void run_unit_task_pipeline(CpuState& c) {
  constexpr recomp::Routine self = L::run_unit_task_pipeline;
  recomp::function_entry(c, self);
  const recomp::Routine steps[] = {
      L::rank_candidate_regions,          L::staff_scored_regions,
      L::balance_task_forces,             L::review_held_regions,
      L::run_unit_task_routines,          L::send_units_to_region_structures,
      L::check_item_guard_tasks,          L::release_stuck_task_units,
      L::end_ai_moves_in_side_one_regions, L::find_undermanned_region,
      L::send_idle_units_to_map_items,    L::advance_idle_units_to_frontier,
  };
  // Twelve near calls one after the other: each returns behind its own.
  u32 next = self.address;
  for (const recomp::Routine step : steps) {
    next += pipeline_call_size;
    GUEST_CALL(c, step, next);
  }
  recomp::guest_return(c);
}

template <class L>
void advance_idle_units_to_frontier(CpuState& c) {
  constexpr recomp::Routine self = L::advance_idle_units_to_frontier;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
    const u32 record = ai_group_address<L>(i);
    c.esi = record;
    c.ecx = AI_GROUP_COUNT - i;
    recomp::service_check(c);
    if (!ai_group_takes_part(c, record)) continue;
    if (rd8(c, record + AiGroupRecord::state) != no_task) {
      wr8(c, record + AiGroupRecord::wait_counter, 0);
      continue;
    }
    recomp::push_all_registers(c);
    c.esi = rd32(c, record + AiGroupRecord::region);
    GUEST_CALL(c, L::match_unit_regions, return_point(self, 1));
    const bool at_front = lists_foreign_neighbour<L>(c);
    recomp::pop_all_registers(c);
    if (at_front) {
      wr8(c, record + AiGroupRecord::wait_counter, 0);
      continue;
    }
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 2));
    // A group without a side-1 leader ends the step for this turn.
    if (c.cf) return recomp::guest_return(c);
    c.ebp = c.eax;
    c.ebx = L::group_table + u32{rd8(c, c.ebp + ObjectRecord::group_index)} * GROUP_RECORD_SIZE;
    if (rd8(c, c.ebx + GroupRecord::target_set) != 0) continue;
    recomp::push_all_registers(c);
    c.eax = c.ebx;
    GUEST_CALL(c, L::group_has_deferred_order, return_point(self, 3));
    const bool waiting = c.cf;
    recomp::pop_all_registers(c);
    if (waiting) {
      wr8(c, record + AiGroupRecord::wait_counter, 0);
      continue;
    }
    const u8 turns = static_cast<u8>(rd8(c, record + AiGroupRecord::wait_counter) + 1);
    wr8(c, record + AiGroupRecord::wait_counter, turns);
    if (turns < idle_turns_before_advance) continue;
    GUEST_CALL(c, L::order_unit_to_frontier_region, return_point(self, 4));
    if (c.cf) continue;
    wr8(c, record + AiGroupRecord::wait_counter, 0);
    wr8(c, record + AiGroupRecord::state, frontier_task);
    wr32(c, record + AiGroupRecord::claim, c.eax);
  }
  recomp::guest_return(c);
}

template <class L>
void order_unit_to_frontier_region(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_frontier_region;
  recomp::function_entry(c, self);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ecx);
  const auto finish = [](CpuState& cpu, bool found) {
    cpu.ecx = recomp::pop32(cpu);
    cpu.esi = recomp::pop32(cpu);
    cpu.cf = !found;
    recomp::guest_return(cpu);
  };
  if constexpr (!L::is_dos) {
    put(c, L::frontier_candidate_pointer, L::frontier_candidates);
    put(c, L::frontier_candidate_count, 0);
  }
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    const u32 region = ai_region<L>(i);
    c.esi = region;
    c.ecx = REGION_COUNT - i;
    recomp::service_check(c);
    if (!owned_by_side_one(c, region) || (rd8(c, region + Region::flags24) & start_zone_flags) != 0) continue;
    GUEST_CALL(c, L::unit_should_hold_position, return_point(self, 1));
    if (c.cf) continue;
    c.esi = region;
    GUEST_CALL(c, L::match_unit_regions, return_point(self, 2));
    const u32 count = listed_neighbours<L>(c);
    if (count == 0) continue;
    if constexpr (L::is_dos) {
      if (!lists_foreign_neighbour<L>(c)) continue;
      if (!order_to_target_tile<L>(c, region, 3)) return;
      c.eax = region;
      return finish(c, true);
    } else {
      for (u32 k = 0; k < count; ++k) {
        const u32 neighbour = rd32(c, L::neighbour_region_list + 4 * k);
        recomp::service_check(c);
        if (owned_by_side_one(c, neighbour)) continue;
        c.esi = neighbour;
        GUEST_CALL(c, L::unit_should_hold_position, return_point(self, 4));
        if (c.cf) continue;
        const u32 listed = get(c, L::frontier_candidate_count);
        bool known = false;
        for (u32 n = 0; n < listed && n < frontier_candidate_room && !known; ++n)
          known = rd32(c, L::frontier_candidates + 4 * n) == neighbour;
        if (known || listed >= frontier_candidate_room) continue;
        const u32 at = get(c, L::frontier_candidate_pointer);
        wr32(c, at, neighbour);
        put(c, L::frontier_candidate_pointer, at + 4);
        put(c, L::frontier_candidate_count, listed + 1);
      }
      c.esi = region;
    }
  }
  if constexpr (!L::is_dos) {
    const u32 count = get(c, L::frontier_candidate_count);
    if (count != 0) {
      u32 index = 0;
      if (count != 1) {
        recomp::push32(c, c.ebx);
        recomp::push32(c, c.ecx);
        c.ebx = 0;
        c.ecx = count - 1;
        GUEST_CALL(c, L::random_between, return_point(self, 5));
        c.ecx = recomp::pop32(c);
        c.ebx = recomp::pop32(c);
        index = recomp::ax(c);
      }
      const u32 chosen = rd32(c, L::frontier_candidates + 4 * index);
      if (!order_to_target_tile<L>(c, chosen, 3)) return;
      c.eax = chosen;
      return finish(c, true);
    }
  }
  finish(c, false);
}

KOLV_FOR_BOTH_RELEASES(run_unit_task_pipeline)
KOLV_FOR_BOTH_RELEASES(advance_idle_units_to_frontier)
KOLV_FOR_BOTH_RELEASES(order_unit_to_frontier_region)

}  // namespace kolv
