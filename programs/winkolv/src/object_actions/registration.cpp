// The translated routines of object actions, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "object_actions/action_hooks.h"
#include "object_actions/group_records.h"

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
};

}  // namespace

const SubsystemFunctions object_actions_table{
    "object_actions",
    {both_releases<Dos>, {}},
    {both_releases<Win>, {}},
};

}  // namespace kolv
