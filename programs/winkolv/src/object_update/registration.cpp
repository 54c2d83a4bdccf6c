// The translated routines of the object update state machine, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "object_update/object_update.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::step_object_update_mode.address, &step_object_update_mode<L>},
    {L::null_object_routine.address, &empty_routine<L::null_object_routine>},
    {L::null_update_step.address, &empty_routine<L::null_update_step>},
    {L::test_object_pointer.address, &test_object_pointer<L>},
    {L::react_weapon_to_object.address, &react_weapon_to_object<L>},
    {L::start_weapon_phase_up.address, &start_weapon_phase_up<L>},
    {L::set_weapon_phase_step.address, &set_weapon_phase_step<L>},
    {L::start_weapon_phase_down.address, &start_weapon_phase_down<L>},
    {L::step_weapon_phase.address, &step_weapon_phase<L>},
    {L::ready_object_weapon.address, &ready_object_weapon<L>},
    {L::stand_down_object_weapon.address, &stand_down_object_weapon<L>},
    {L::step_weapon_cycle.address, &step_weapon_cycle<L>},
    {L::fire_weapon_at_object.address, &fire_weapon_at_object<L>},
    {L::quarter_draw_threshold_if_clear.address, &quarter_draw_threshold_if_clear<L>},
    {L::reload_weapon_timer.address, &reload_weapon_timer<L>},
};

constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::count_down_alert_and_finish.address, &count_down_alert_and_finish},
    {Dos::is_current_object.address, &is_current_object},
};

constexpr recomp::FunctionEntry windows_only[] = {
    {Win::update_step_inside_load.address, &entry_inside_code<Win::update_step_inside_load>},
};

}  // namespace

const SubsystemFunctions object_update_table{
    "object update state machine",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
