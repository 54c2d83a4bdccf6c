// The translated routines of object actions, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "object_actions/action_hooks.h"
#include "object_actions/behaviour.h"
#include "object_actions/group_records.h"
#include "object_actions/object_action.h"
#include "object_actions/point_probes.h"
#include "object_actions/weapon_discharge.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::test_no_marked_item_near_point.address, &test_no_marked_item_near_point<L>},
    {L::find_map_item_of_kind_near_point.address, &find_map_item_of_kind_near_point<L>},
    {L::run_mode_2_hook.address, &run_mode_2_hook<L>},
    {L::run_mode2_action_hook.address, &run_mode2_action_hook<L>},
    {L::empty_action_hook.address, &empty_routine<L::empty_action_hook>},
    {L::clear_group_cooldowns.address, &clear_group_cooldowns<L>},
    {L::count_group_cooldowns.address, &count_group_cooldowns<L>},
    {L::clear_group_records.address, &clear_group_records<L>},
    {L::build_formation_offsets.address, &build_formation_offsets<L>},
    {L::build_formation_offset_table.address, &build_formation_offset_table<L>},
    {L::probe_order_point.address, &probe_order_point<L>},
    {L::test_point_obstructed.address, &test_point_obstructed<L>},
    {L::probe_point_near_marked_item.address, &probe_point_near_marked_item<L>},
    {L::test_point_passable_in_range.address, &test_point_passable_in_range<L>},
    {L::test_point_free_for_object.address, &test_point_free_for_object<L>},
    {L::update_object_action.address, &update_object_action<L>},
    {L::add_centre_offset.address, &add_centre_offset<L>},
    {L::finish_object_action.address, &finish_object_action<L>},
    {L::check_target_in_weapon_range.address, &check_target_in_weapon_range<L>},
    {L::award_group_accuracy.address, &award_group_accuracy<L>},
    {L::launch_object_shot.address, &launch_object_shot<L>},
    {L::run_object_behaviour.address, &run_object_behaviour<L>},
};

constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::fire_at_handed_record.address, &fire_at_handed_record<Dos>},
};

constexpr recomp::FunctionEntry windows_only[] = {
    {Win::test_ordered_action_lost.address, &test_ordered_action_lost<Win>},
};

}  // namespace

const SubsystemFunctions object_actions_table{
    "object_actions",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
