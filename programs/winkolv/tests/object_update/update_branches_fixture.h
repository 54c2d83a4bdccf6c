// A guest machine for the tests of the branches that end the update step:
// object 12 at (500, 600) goes straight to the branch, asking for a new
// action, with the callees of the fire, hold and target scan branches as
// stubs and a direction for the turn towards a point.
#pragma once

#include <vector>

#include "update_fixture.h"

namespace kolv::testing {

template <class L>
class UpdateBranchFixture : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  static constexpr u32 shot_record = 0x02200000;

  UpdateBranchFixture() {
    this->stub_all({L::check_held_object, L::null_update_step, L::step_weapon_phase, L::step_weapon_cycle,
                    L::trample_and_scatter_enemies, L::start_new_action, L::compare_facing_with_none,
                    L::add_unit_to_id_list, L::scan_units_in_same_region, L::update_object_engagement,
                    L::react_weapon_to_object, L::stand_down_object_weapon, L::classify_object_map_item,
                    L::start_weapon_phase_up, L::run_action_sequence, L::launch_attack_at_point,
                    L::launch_object_special_attack, L::choose_object_offset_target, L::select_type_offset_table,
                    L::choose_shot_effect_by_kind});
    if constexpr (!L::is_dos) this->stub(L::scale_object_value_by_setting);
    // Straight to the branch, asking for a new action: the finishing step
    // shows in the calls.
    this->set_queued_byte(QueuedRecord::path_flags, 0);
    this->set_word(F::object + ObjectRecord::x, 500);
    this->set_word(F::object + ObjectRecord::y, 600);
    this->stub(L::direction_from_delta, {.body = [this](CpuState& c) { recomp::set_al(c, direction); },
                                         .kept = kept_registers::all & ~kept_registers::eax &
                                                 ~kept_registers::esi & ~kept_registers::edi});
  }
  // The calls past the steps that run before every branch.
  std::vector<u32> branch_calls() {
    return this->calls_without({L::check_held_object, L::null_update_step, L::step_weapon_phase, L::step_weapon_cycle,
                                L::trample_and_scatter_enemies});
  }

  u8 direction = 0;
};

}  // namespace kolv::testing
