// The translated routines of the object update state machine, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "object_update/halts.h"
#include "object_update/holds.h"
#include "object_update/object_update.h"
#include "object_update/side_markers.h"
#include "object_update/trample.h"
#include "text/entry_traps.h"

namespace kolv {
namespace {

// Each row pairs the address a release's layout gives a routine with the host function built for
// that same layout, so one list yields two tables, one for Dos and one for Win. A routine belongs
// here only if both layouts name it, because a missing name stops the compile for that release.
// The functions are templates defined in other source files, so each also has to be instantiated
// there for both layouts or the link fails. The two null rows differ: their host function is
// parameterised by the routine itself, not by the layout.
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
    {L::check_held_object.address, &check_held_object<L>},
    {L::find_group_member_near_object.address, &find_group_member_near_object<L>},
    {L::find_foreign_marker_near_point.address, &find_foreign_marker_near_point<L>},
    {L::hold_target_object.address, &hold_target_object<L>},
    {L::link_held_target.address, &link_held_target<L>},
    {L::force_hold_target_object.address, &force_hold_target_object<L>},
    {L::link_forced_target.address, &link_forced_target<L>},
    {L::settle_held_object.address, &settle_held_object<L>},
    {L::release_held_object.address, &release_held_object<L>},
    {L::unlink_object.address, &unlink_object<L>},
    {L::halt_object_in_place.address, &halt_object_in_place<L>},
    {L::halt_object_if_group_moving.address, &halt_object_if_group_moving<L>},
    {L::drop_waypoints_near_object.address, &drop_waypoints_near_object<L>},
    {L::step_group_member.address, &step_group_member<L>},
    {L::load_grade_from_queued_record.address, &load_grade_from_queued_record<L>},
    {L::count_down_direction_restore.address, &count_down_direction_restore<L>},
    {L::trample_and_scatter_enemies.address, &trample_and_scatter_enemies<L>},
    {L::try_group_give_way.address, &try_group_give_way<L>},
    {L::give_way_to_object.address, &give_way_to_object<L>},
};

// These functions are not templates, since the layout is fixed to Dos inside them. Their addresses
// are therefore taken without a layout argument, and the rows must stay out of the shared table.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::count_down_alert_and_finish.address, &count_down_alert_and_finish},
    {Dos::is_current_object.address, &is_current_object},
    {Dos::contest_target_hold.address, &contest_target_hold},
    {Dos::clear_marked_map_item_near_object.address, &clear_marked_map_item_near_object},
};

// The two order routines are plain functions tied to Win. The other rows instantiate one template
// per address, with the routine as its argument, so every such address gets a distinct host
// function.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::update_step_inside_load.address, &entry_inside_code<Win::update_step_inside_load>},
    {Win::hold_target_inside_compare.address, &entry_inside_code<Win::hold_target_inside_compare>},
    {Win::submit_side_marker_order.address, &submit_side_marker_order},
    {Win::side_marker_inside_compare.address, &entry_inside_code<Win::side_marker_inside_compare>},
    {Win::submit_side_marker_order_2.address, &submit_side_marker_order_2},
    {Win::side_marker_2_after_save.address, &entry_inside_code<Win::side_marker_2_after_save>},
};

}  // namespace

// The order of the pairs matters: the first holds the Dos tables, the second the Win tables, each
// with the shared rows before the release's own.
const SubsystemFunctions object_update_table{
    "object update state machine",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
