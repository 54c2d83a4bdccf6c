// The translated routines of object actions, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "object_actions/action_hooks.h"
#include "object_actions/behaviour.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_records.h"
#include "object_actions/object_action.h"
#include "object_actions/point_probes.h"
#include "object_actions/weapon_discharge.h"

namespace kolv {
namespace {

// One list serves both releases: L supplies the address and also selects the instantiation, so a
// row always pairs an address with the code built for the same layout. A row needs the name in
// both Dos and Win, and each function needs a compiled body for both. The headers only declare
// these templates, so a .cpp such as weapon_discharge.cpp must instantiate them through
// KOLV_FOR_BOTH_RELEASES, or the link fails. The empty_action_hook row differs: empty_routine
// takes the routine's own descriptor as its template argument instead of L.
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
    {L::remove_object_from_group.address, &remove_object_from_group<L>},
    {L::release_group_target_refs.address, &release_group_target_refs<L>},
    {L::promote_group_leader.address, &promote_group_leader<L>},
    {L::transfer_leader_references.address, &transfer_leader_references<L>},
    {L::add_object_to_group.address, &add_object_to_group<L>},
    {L::update_object_group.address, &update_object_group<L>},
    {L::find_free_group.address, &find_free_group<L>},
    {L::split_group.address, &split_group<L>},
    {L::detach_object_into_new_group.address, &detach_object_into_new_group<L>},
    {L::find_last_group_member.address, &find_last_group_member<L>},
    {L::update_group_countdowns.address, &update_group_countdowns<L>},
    {L::compact_group_members.address, &compact_group_members<L>},
    {L::step_group_members_along_paths.address, &step_group_members_along_paths<L>},
    {L::scatter_members_of_group.address, &scatter_members_of_group<L>},
    {L::step_member_with_group.address, &step_member_with_group<L>},
    {L::step_attack_frames.address, &step_attack_frames<L>},
    {L::step_strike_frames.address, &step_strike_frames<L>},
    {L::step_muzzle_shot_frames.address, &step_muzzle_shot_frames<L>},
    {L::step_attack_shot_frames.address, &step_attack_shot_frames<L>},
    {L::step_marked_shot_frames.address, &step_marked_shot_frames<L>},
    {L::fire_effect_at_target.address, &fire_effect_at_target<L>},
    {L::fire_attack_at_target.address, &fire_attack_at_target<L>},
    {L::fire_marked_effect_at_target.address, &fire_marked_effect_at_target<L>},
    {L::fire_shot_from_muzzle.address, &fire_shot_from_muzzle<L>},
    {L::prepare_object_from_group_type.address, &prepare_object_from_group_type<L>},
    {L::find_available_object_type.address, &find_available_object_type<L>},
    {L::clear_search_delay.address, &clear_search_delay<L>},
    {L::update_object_engagement.address, &update_object_engagement<L>},
};

// These rows name Dos outright in both the address and the instantiation. Moving one into the
// shared list would instantiate it for Win too, which then needs a Win address and a Win body
// under the same name.
constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::fire_at_handed_record.address, &fire_at_handed_record<Dos>},
    {Dos::find_special_item_at_point.address, &find_special_item_at_point<Dos>},
    {Dos::order_object_to_point.address, &order_object_to_point<Dos>},
};

// The counterpart for Win. The second row takes a plain function, so it has no template argument,
// and it is keyed by an address field of its own, separate from the update_object_engagement row
// that the shared list already gives to Win.
constexpr recomp::FunctionEntry windows_only[] = {
    {Win::test_ordered_action_lost.address, &test_ordered_action_lost<Win>},
    {Win::update_object_engagement_stand_in.address, &update_object_engagement_stand_in},
};

}  // namespace

// Each braced pair holds the shared list first and then the rows of that release alone, with the
// DOS pair before the Windows pair. A new routine is reachable through this table only once it has
// a row in one of these lists. A const object at namespace scope is private to its source file
// unless an earlier declaration makes it extern, so other files can use this one only while an
// included header declares it so.
const SubsystemFunctions object_actions_table{
    "object_actions",
    {both_releases<Dos>, dos_only},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
