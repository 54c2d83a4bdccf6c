// The translated routines of the core game services, by release.
#include "core_services/groups.h"
#include "core_services/random.h"
#include "core_services/selection.h"
#include "function_tables.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry core_services_functions[] = {
    {L::random_next.address, &random_next<L>},
    {L::random_second_stream.address, &random_second_stream<L>},
    {L::random_between.address, &random_between<L>},
    {L::random_range.address, &random_range<L>},
    {L::random_range_second_stream.address, &random_range_second_stream<L>},
};

static constexpr recomp::FunctionEntry core_services_dos_only[] = {
    {Dos::write_object_trace_entry.address, &write_object_trace_entry},
};

// Selection, groups and the small services of the same module.
template <class L>
static constexpr recomp::FunctionEntry selection_functions[] = {
    {L::select_object.address, &select_object<L>},
    {L::group_leader_id.address, &group_leader_id<L>},
    {L::classify_selected_object.address, &classify_selected_object<L>},
    {L::deselect_and_report.address, &deselect_and_report<L>},
    {L::set_group_sprite.address, &set_group_sprite<L>},
    {L::set_group_standard_sprite.address, &set_group_standard_sprite<L>},
    {L::start_group_state_42.address, &start_group_state_42<L>},
};

const SubsystemFunctions core_services_table{
    "core services",
    {core_services_functions<Dos>, core_services_dos_only, selection_functions<Dos>},
    {core_services_functions<Win>, selection_functions<Win>},
};

}  // namespace kolv
