// The computer player's routine for one game frame: the rate and the
// territories' hold timers on every frame, then, while the game is one
// against the computer and running, the group and territory refreshes, and
// every countdown + 1 such frames the long pass with its budget, job cycle,
// orders and attacks. Before each step the name of the step is recorded for
// the error report screen; the record keeps registers and flags, so each
// step starts from what the step before it left.
#include "ai_decisions/ai_tick.h"

namespace kolv {

using recomp::return_point;

namespace {

// The step label store: PUSHFD, PUSHAD, the label's address into the step
// global, POPAD, POPFD. The 36 bytes stay below ESP as written.
template <class L>
void store_step_label(CpuState& c, u32 label) {
  recomp::push32(c, recomp::pack_eflags(c));
  recomp::push_all_registers(c);
  put(c, L::current_step_label, label);
  recomp::pop_all_registers(c);
  recomp::unpack_eflags(c, recomp::pop32(c));
}

// CMP with 0 of a byte or word global: true when it is zero.
bool compare_with_zero(CpuState& c, u32 value, unsigned width) {
  recomp::set_compare_flags(c, value, 0, width);
  return c.zf != 0;
}

enum Site : u32 {
  rate = 1,
  hold_timers,
  unit_records,
  bound_groups,
  near_units,
  every_tick_marks,
  every_tick_census,
  every_tick_region_steps,
  countdown_reload,
  long_pass_marks,
  long_pass_census,
  long_pass_region_steps,
  region_balance,
  region_values,
  group_balance,
  unit_tasks,
  structure_groups,
  group_searches,
  group_orders,
  intruder_attack,
  region_intruders,
  region_orders,
  group_regions,
  object_batch,
  kept_groups,
  structure_lists,
  committed_reroutes,
  structure_tasks,
  region_values_pass,
};

}  // namespace

template <class L>
void run_computer_player_tick(CpuState& c) {
  static constexpr recomp::Routine self = L::run_computer_player_tick;
  recomp::function_entry(c, self);
  const auto step = [&c](u32 label, recomp::Routine routine, u32 site) {
    store_step_label<L>(c, label);
    return recomp::call_guest(c, routine, return_point(self, site));
  };
  GUEST_CALL(c, L::set_ai_rate, return_point(self, rate));
  if (!step(L::tick_step_label_1, L::count_down_region_hold_timers, hold_timers)) return;
  if (!compare_with_zero(c, get(c, L::game_mode_byte), 1)) return recomp::guest_return(c);
  if (compare_with_zero(c, get(c, L::ai_started), 2)) return recomp::guest_return(c);
  if (!compare_with_zero(c, get(c, L::game_hold_flag), 1)) return recomp::guest_return(c);
  if (!step(L::tick_step_label_2, L::refresh_ai_unit_records, unit_records)) return;
  if (!step(L::tick_step_label_3, L::review_bound_groups, bound_groups)) return;
  if (!step(L::tick_step_label_4, L::move_near_units_onto_region_targets, near_units)) return;
  if (!compare_with_zero(c, get(c, L::ai_every_tick_flag), 1)) {
    if (!step(L::tick_step_label_5, L::mark_regions_near_structures, every_tick_marks)) return;
    GUEST_CALL(c, L::scan_side_units_by_kind, return_point(self, every_tick_census));
    GUEST_CALL(c, L::run_ai_region_steps, return_point(self, every_tick_region_steps));
  }
  // DEC of the countdown: CF is kept.
  const u8 cf = c.cf;
  const u32 countdown = get(c, L::ai_tick_countdown);
  recomp::set_compare_flags(c, countdown, 1, 4);
  c.cf = cf;
  put(c, L::ai_tick_countdown, countdown - 1);
  if (c.sf == 0) return recomp::guest_return(c);

  if (!step(L::tick_step_label_6, L::reload_ai_tick_countdown, countdown_reload)) return;
  const u8 region_step_flag = get(c, L::ai_region_step_flag) ^ 1;
  put(c, L::ai_region_step_flag, region_step_flag);
  recomp::set_logic_flags(c, region_step_flag, 1);
  put(c, L::ai_attack_order_count, 0u);
  if (compare_with_zero(c, get(c, L::ai_every_tick_flag), 1)) {
    if (!step(L::tick_step_label_7, L::mark_regions_near_structures, long_pass_marks)) return;
    GUEST_CALL(c, L::scan_side_units_by_kind, return_point(self, long_pass_census));
    GUEST_CALL(c, L::run_ai_region_steps, return_point(self, long_pass_region_steps));
  }
  if (!step(L::tick_step_label_8, L::compute_region_balance, region_balance)) return;
  if (!step(L::tick_step_label_9, L::sum_region_values_percent, region_values)) return;
  if (!step(L::tick_step_label_10, L::balance_committed_groups, group_balance)) return;
  if (!step(L::tick_step_label_11, L::run_unit_task_passes, unit_tasks)) return;
  if (!step(L::tick_step_label_12, L::structure_group_pass, structure_groups)) return;
  if (!step(L::tick_step_label_13, L::group_search_order_pass, group_searches)) return;
  if (!step(L::tick_step_label_14, L::group_order_pass, group_orders)) return;
  if (!step(L::tick_step_label_15, L::attack_first_intruder, intruder_attack)) return;
  if (c.cf) return recomp::guest_return(c);
  if (!step(L::tick_step_label_16, L::region_intruder_pass, region_intruders)) return;
  if (!step(L::tick_step_label_17, L::region_order_pass, region_orders)) return;
  if (!step(L::tick_step_label_18, L::group_region_pass, group_regions)) return;
  if (!step(L::tick_step_label_19, L::object_batch_pass, object_batch)) return;
  if (!step(L::tick_step_label_20, L::kept_group_pass, kept_groups)) return;
  if (!step(L::tick_step_label_21, L::structure_list_pass, structure_lists)) return;
  if (!step(L::tick_step_label_22, L::reroute_committed_groups, committed_reroutes)) return;
  if (!step(L::tick_step_label_23, L::check_structure_task_groups, structure_tasks)) return;
  if (!step(L::tick_step_label_24, L::region_value_pass, region_values_pass)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_computer_player_tick)

}  // namespace kolv
