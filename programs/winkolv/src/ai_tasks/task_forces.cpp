// The computer player's task forces. A force is every record whose target
// (+12) names one territory; its members carry a strength each. Forces that
// are too weak wait for recruits (or disband when there are none), forces
// that are strong enough release the members beyond the need with a parting
// order, and an assembled force sets off. The upkeep steps of the unit tasks
// hand each taking-part unit to the per-unit routines, end map-item tasks
// whose item is gone and end the tasks of units that stand without a path.
#include "ai_tasks/task_forces.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// Each routine here takes its arguments in the registers of the CpuState and answers in EAX or in
// the carry flag, so callers have to reload registers around calls. A force has no object of its
// own: it exists only through the state and claim fields of the computer-player records, and is
// found by walking all AI_GROUP_COUNT of them. Balancing starts at a waiting record, tests the
// strength of its whole force against the territory's value, and trims only when that test clears
// carry. Releasing a member clears its claim, which takes it out of later sums.
constexpr u32 none = 0xFFFFFFFFu;
constexpr u8 task_none = 255;
constexpr u8 task_waiting = 0;
constexpr u8 task_gathering = 2;
constexpr u8 task_on_the_way = 3;
constexpr u8 task_region = 4;
constexpr u8 task_map_item = 5;
constexpr u8 task_watched = 7;
constexpr u8 region_never_trimmed = 0x02;
constexpr u8 hold_mode_one = 0x20;
constexpr u8 hold_idle_modes = 0x40;
constexpr u8 order_move = 1;
constexpr u8 found_map_item = 0x02;  // AL bit 1 of the target search
constexpr u32 stuck_counter = 20;    // AiGroupRecord byte
// The counter goes 0, 1, 2, 3 over successive passes without a path, and the task ends on the pass
// that reaches 3.
constexpr u8 stuck_turns = 3;
constexpr u32 group_point_set = 58;  // GroupRecord byte
constexpr u8 on_group_path = 0x20;   // ObjectRecord +49 bit 5

// A member of the force of `region` (a live, taking-part record on a force
// task, not a single-unit one, whose target is the territory).
bool force_member(CpuState& c, u32 record, u32 region) {
  if (!ai_group_takes_part(c, record)) return false;
  const u8 task = rd8(c, record + AiGroupRecord::state);
  // Codes 0, 2, 3 and 7 therefore count as force members, while 4, 5 and 255 do not, even when
  // their claim still names the territory.
  return task != task_none && task != task_region && task != task_map_item &&
         rd32(c, record + AiGroupRecord::claim) == region;
}

// Clears the three fields that tie a record to a task and leaves the rest, such as strength, as
// they are. Giving the unit an order is the caller's business.
void end_task(CpuState& c, u32 record) {
  wr8(c, record + AiGroupRecord::state, task_none);
  wr32(c, record + AiGroupRecord::claim, none);
  wr32(c, record + AiGroupRecord::post_region, none);
}

}  // namespace

// Every waiting record starts a test of its whole force, so a force with several waiting members
// is tested several times in one pass. The state is read afresh at each record, so members
// released or disbanded earlier in the pass are skipped.
template <class L>
void balance_task_forces(CpuState& c) {
  constexpr recomp::Routine self = L::balance_task_forces;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    // CL carries the records still to go, from AI_GROUP_COUNT at the first down to 1 at the last.
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    if (ai_group_live(c, record) && rd8(c, record + AiGroupRecord::state) == task_waiting) {
      push32(c, c.esi);
      push32(c, c.ecx);
      GUEST_CALL(c, L::task_force_short_test, return_point(self, 1));
      // Carry set means the force was too weak and is now waiting or disbanded, so only a clear
      // carry leads on to trimming.
      if (!c.cf) {
        c.esi = record;
        GUEST_CALL(c, L::trim_task_force_surplus, return_point(self, 2));
      }
      c.ecx = pop32(c);
      c.esi = pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Expects the record in ESI, answers with carry set when its force is too weak, and gives the
// record back in ESI on both ways out.
template <class L>
void task_force_short_test(CpuState& c) {
  constexpr recomp::Routine self = L::task_force_short_test;
  recomp::function_entry(c, self);
  const u32 record = c.esi;
  const u32 region = rd32(c, record + AiGroupRecord::claim);
  c.eax = region;
  GUEST_CALL(c, L::ai_entry_value, return_point(self, 1));
  c.esi = record;
  const u32 need = c.eax;
  c.eax = region;
  GUEST_CALL(c, L::sum_task_force_strength, return_point(self, 2));
  // Equal strength is enough: with a need of 50, members of 30 and 20 pass the test.
  if (c.eax >= need) {
    c.esi = record;
    c.cf = false;
    return recomp::guest_return(c);
  }
  // All members go back to waiting, including those already gathering or on the way, before
  // recruits are asked for.
  c.eax = region;
  GUEST_CALL(c, L::set_task_force_waiting, return_point(self, 3));
  push32(c, record);
  c.esi = region;
  GUEST_CALL(c, L::computer_player_order_helper, return_point(self, 4));
  // The pop stands between the call and the test of its carry, so it relies on a pop leaving the
  // flags alone.
  c.esi = pop32(c);
  if (c.cf) {
    // No recruits to be had: the whole force disbands at once.
    c.eax = region;
    GUEST_CALL(c, L::disband_task_force, return_point(self, 5));
    c.esi = record;
  }
  // Carry is set whether recruits were found or the force was disbanded, because the caller must
  // not trim in either case.
  c.cf = true;
  recomp::guest_return(c);
}

// Keeps members in record order until their strength exceeds the need and releases the later ones.
// With a need of 50 and strengths 30, 20, 10 and 15, the running total is 30, 50, 60, so the first
// three stay and the 15 goes.
template <class L>
void trim_task_force_surplus(CpuState& c) {
  constexpr recomp::Routine self = L::trim_task_force_surplus;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = rd32(c, c.esi + AiGroupRecord::claim);
  if ((rd8(c, region + Region::flags24) & region_never_trimmed) == 0) {
    c.eax = region;
    GUEST_CALL(c, L::ai_entry_value, return_point(self, 1));
    const u32 need = c.eax;
    put(c, L::ai_job_need, need);
    u32 total = 0;
    bool complete = false;
    for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
      const u32 record = ai_group_address<L>(n);
      if (force_member(c, record, region)) {
        // Checked before the strength is added, so the member that lifts the total over the need
        // is itself kept.
        if (complete) {
          c.eax = record;
          GUEST_CALL(c, L::release_task_unit, return_point(self, 2));
        } else {
          total += rd32(c, record + AiGroupRecord::strength);
          // Strictly more than the need, unlike the short test, where equality will do; a force
          // that matches the need exactly loses nobody.
          complete = total > need;
        }
      }
      recomp::service_check(c);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the territory in EAX and returns the total there. It adds the strengths stored in the
// records and does not work them out anew; a territory without members gives 0.
template <class L>
void sum_task_force_strength(CpuState& c) {
  recomp::function_entry(c, L::sum_task_force_strength);
  const u32 region = c.eax;
  u32 total = 0;
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    if (force_member(c, record, region)) total += rd32(c, record + AiGroupRecord::strength);
    recomp::service_check(c);
  }
  c.eax = total;
  recomp::guest_return(c);
}

template <class L>
void set_task_force_waiting(CpuState& c) {
  recomp::function_entry(c, L::set_task_force_waiting);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    // The territory is read from EAX at each record, so nothing in this loop may overwrite that
    // register.
    if (force_member(c, record, c.eax)) wr8(c, record + AiGroupRecord::state, task_waiting);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void disband_task_force(CpuState& c) {
  constexpr recomp::Routine self = L::disband_task_force;
  recomp::function_entry(c, self);
  const u32 region = c.eax;
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    // Whatever the task: single-unit tasks that name the territory go too.
    if (ai_group_takes_part(c, record) && rd32(c, record + AiGroupRecord::claim) == region) {
      c.eax = record;
      GUEST_CALL(c, L::release_task_unit, return_point(self, 1));
      // EAX held the record for the call; the loop itself compares with the local copy of the
      // territory.
      c.eax = region;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Takes the record in EAX and leaves all registers as they were. The parting order is based on the
// record's region field, not on the claim it shares with its force.
template <class L>
void release_task_unit(CpuState& c) {
  constexpr recomp::Routine self = L::release_task_unit;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.eax;
  const u32 home = rd32(c, record + AiGroupRecord::region);
  // ESI is also the territory argument of the hold test further down and is not loaded again
  // before it, so the unit lookup must leave it unchanged.
  c.esi = home;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
  c.ebp = c.eax;
  const u32 unit = c.ebp;
  // A group without a unit of side 1 gets no parting order; its task is
  // cleared all the same.
  if (c.cf) {
    end_task(c, record);
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::unit_should_hold_position, return_point(self, 2));
  if (!c.cf) {
    c.eax = 0;
    c.ebp = unit;
    c.esi = home;
    GUEST_CALL(c, L::order_unit_to_region, return_point(self, 3));
  } else {
    // Stop where it stands: a move order to its own position.
    put(c, L::order_object, unit);
    put(c, L::order_code, order_move);
    put(c, L::order_args_x, rd16(c, unit + ObjectRecord::x));
    put(c, L::order_args_y, rd16(c, unit + ObjectRecord::y));
    put(c, L::order_args_z, u16{0});
    GUEST_CALL(c, L::submit_order, return_point(self, 4));
  }
  // The task fields are cleared only after the order is given, so the order routines still see the
  // old task and claim.
  end_task(c, record);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the territory in ESI and the unit in EBP, and sets carry when the unit should stay. Mode 1
// holds if the territory has flag 0x20. Modes 0, 15 and 16 hold under flag 0x40, but only when the
// group's member values sum to 0.
template <class L>
void unit_should_hold_position(CpuState& c) {
  constexpr recomp::Routine self = L::unit_should_hold_position;
  recomp::function_entry(c, self);
  // Without a territory (ESI 0 or below, -1 among them) the unit holds:
  // the Windows copy tests this, and the DOS copy is given the same test.
  if (static_cast<i32>(c.esi) <= 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  const u8 flags = rd8(c, c.esi + Region::flags24);
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  if ((flags & hold_mode_one) != 0 && mode == 1) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  if ((flags & hold_idle_modes) == 0 || (mode != 15 && mode != 16 && mode != 0)) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::sum_group_member_values, return_point(self, 1));
  // The sum has to be taken out of EAX before the registers are restored, and carry is set after
  // that.
  const bool empty = c.eax == 0;
  recomp::pop_all_registers(c);
  c.cf = empty;
  recomp::guest_return(c);
}

// Takes the territory in EAX and sends its members off one per round, looking for waiting ones
// first and for gathering ones only when none is waiting.
template <class L>
void launch_task_force(CpuState& c) {
  constexpr recomp::Routine self = L::launch_task_force;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = c.eax;
  c.ebx = region;
  // Each round launches one member, so the search ends when no waiting or
  // gathering member is left; a member always leaves codes 0 and 2 here.
  for (u32 round = 0; round <= AI_GROUP_COUNT; ++round) {
    bool found = false;
    for (const u8 task : {task_waiting, task_gathering}) {
      c.esi = none;
      recomp::set_al(c, task);
      c.ebx = region;
      // This one call stands for two call sites, so its return point is 1 for the waiting search
      // and 2 for the gathering search.
      GUEST_CALL(c, L::scan_ai_unit_records, return_point(self, task == task_waiting ? 1 : 2));
      c.esi = none;
      c.ebx = region;
      if (c.cf) {
        found = true;
        break;
      }
    }
    if (!found) break;
    const u32 record = get(c, L::ai_found_group);
    recomp::push_all_registers(c);
    // Without this change of state the next round would find the same record again.
    wr8(c, record + AiGroupRecord::state, task_on_the_way);
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 3));
    c.ebp = c.eax;
    c.esi = rd32(c, record + AiGroupRecord::claim);
    GUEST_CALL(c, L::ai_release_unit, return_point(self, 4));
    recomp::pop_all_registers(c);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Runs four routines on each unit in a fixed order. Whether the unit takes part is checked once
// beforehand, so a later routine still runs when an earlier one has changed the unit's task.
template <class L>
void run_unit_task_routines(CpuState& c) {
  constexpr recomp::Routine self = L::run_unit_task_routines;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    if (ai_group_takes_part(c, record)) {
      push32(c, c.esi);
      push32(c, c.ecx);
      // A third push above the two loop registers; it has to be popped right after the first call,
      // or the final pops would restore the wrong values.
      push32(c, record);
      GUEST_CALL(c, L::computer_player_order_pass, return_point(self, 1));
      c.esi = pop32(c);
      GUEST_CALL(c, L::try_route_unit_to_region_target, return_point(self, 2));
      c.esi = record;
      push32(c, record);
      GUEST_CALL(c, L::computer_player_region_pass, return_point(self, 3));
      c.esi = pop32(c);
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 4));
      c.ebp = c.eax;
      c.esi = record;
      GUEST_CALL(c, L::send_unit_to_region_item, return_point(self, 5));
      c.ecx = pop32(c);
      c.esi = pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void check_item_guard_tasks(CpuState& c) {
  constexpr recomp::Routine self = L::check_item_guard_tasks;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    if (ai_group_live(c, record) && rd8(c, record + AiGroupRecord::state) == task_map_item) {
      push32(c, c.esi);
      push32(c, c.ecx);
      c.esi = rd32(c, record + AiGroupRecord::post_region);
      GUEST_CALL(c, L::find_structure_or_item_in_region, return_point(self, 1));
      // Both signs are needed: carry says the search found something, and bit 1 of AL says that a
      // map item is among it.
      const bool item_there = c.cf && (recomp::al(c) & found_map_item) != 0;
      c.ecx = pop32(c);
      c.esi = pop32(c);
      if (!item_there) {
        // The claim stays as it is here, unlike in end_task; with the task code at 255 the record
        // does not count as a force member anyway.
        wr8(c, record + AiGroupRecord::state, task_none);
        wr32(c, record + AiGroupRecord::post_region, none);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Counts successive passes in which a tasked unit has no path, and ends the task at the third. Any
// sign of movement or of a pending order sets the count back to 0, while records that fail the
// first checks keep theirs.
template <class L>
void release_stuck_task_units(CpuState& c) {
  constexpr recomp::Routine self = L::release_stuck_task_units;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    recomp::service_check(c);
    const u8 flags = rd8(c, record + AiGroupRecord::flags);
    const u8 task = rd8(c, record + AiGroupRecord::state);
    if (!ai_group_live(c, record) || (flags & ai_group_bound) == 0) continue;
    // Task 7 is watched even without the committed flag; other tasks need it.
    if (task != task_watched && (flags & ai_group_committed) == 0) continue;
    if (task == task_none || task == task_gathering) {
      wr8(c, record + stuck_counter, 0);
      continue;
    }
    c.eax = record;
    GUEST_CALL(c, L::ai_record_to_unit_record, return_point(self, 1));
    const u32 group = c.eax;
    if (rd8(c, group + group_point_set) != 0) {
      wr8(c, record + stuck_counter, 0);
      continue;
    }
    c.eax = group;
    GUEST_CALL(c, L::group_has_deferred_order, return_point(self, 2));
    c.esi = record;
    if (c.cf) {
      wr8(c, record + stuck_counter, 0);
      continue;
    }
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 3));
    // A group without a unit of side 1 is passed over with its count unchanged.
    if (c.cf) continue;
    const u32 unit = c.eax;
    // Bit 5 of the side flags decides whether the unit follows the group's path or its own, and
    // only that field is examined.
    const u32 path_field = (rd8(c, unit + ObjectRecord::side_flags) & on_group_path) != 0 ? ObjectRecord::group_path
                                                                                         : ObjectRecord::own_path;
    // Only a path field of 0 counts as no path (-1 is a path).
    if (rd32(c, unit + path_field) != 0) {
      wr8(c, record + stuck_counter, 0);
      continue;
    }
    const u8 turns = static_cast<u8>(rd8(c, record + stuck_counter) + 1);
    wr8(c, record + stuck_counter, turns);
    if (turns < stuck_turns) continue;
    end_task(c, record);
    // Starts the next task from 0, so that it gets its full three passes.
    wr8(c, record + stuck_counter, 0);
  }
  recomp::guest_return(c);
}

// Offers map items to units that take part, have no task and are in mode 0, 3, 15 or 16. Records
// that fail these checks are skipped and do not end the walk.
template <class L>
void send_idle_units_to_map_items(CpuState& c) {
  constexpr recomp::Routine self = L::send_idle_units_to_map_items;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    c.ecx = AI_GROUP_COUNT - n;
    recomp::service_check(c);
    if (!ai_group_takes_part(c, record) || rd8(c, record + AiGroupRecord::state) != task_none)
      continue;
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
    // The lookup may have changed ESI and ECX, so both are loaded again before the item search or
    // the next round.
    c.esi = record;
    c.ecx = AI_GROUP_COUNT - n;
    if (c.cf) continue;
    const u8 mode = rd8(c, c.eax + ObjectRecord::mode);
    if (mode != 0 && mode != 15 && mode != 3 && mode != 16) continue;
    GUEST_CALL(c, L::send_unit_to_nearest_item, return_point(self, 2));
    // The first unit that finds no item ends the step for this turn.
    if (c.cf) break;
  }
  recomp::guest_return(c);
}

// The header only declares these templates, so each routine needs its line in this list for other
// source files to link to it.
KOLV_FOR_BOTH_RELEASES(send_idle_units_to_map_items)
KOLV_FOR_BOTH_RELEASES(balance_task_forces)
KOLV_FOR_BOTH_RELEASES(task_force_short_test)
KOLV_FOR_BOTH_RELEASES(trim_task_force_surplus)
KOLV_FOR_BOTH_RELEASES(sum_task_force_strength)
KOLV_FOR_BOTH_RELEASES(set_task_force_waiting)
KOLV_FOR_BOTH_RELEASES(disband_task_force)
KOLV_FOR_BOTH_RELEASES(release_task_unit)
KOLV_FOR_BOTH_RELEASES(unit_should_hold_position)
KOLV_FOR_BOTH_RELEASES(launch_task_force)
KOLV_FOR_BOTH_RELEASES(run_unit_task_routines)
KOLV_FOR_BOTH_RELEASES(check_item_guard_tasks)
KOLV_FOR_BOTH_RELEASES(release_stuck_task_units)

}  // namespace kolv
