// The translated routines of object actions, by release.
#include "function_tables.h"
#include "object_actions/group_records.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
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
