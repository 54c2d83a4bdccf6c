// The translated routines of the core game services, by release.
#include "core_services/current_object.h"
#include "core_services/objects.h"
#include "core_services/random.h"
#include "function_tables.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry core_services_functions[] = {
    {L::random_next.address, &random_next<L>},
    {L::random_second_stream.address, &random_second_stream<L>},
    {L::random_between.address, &random_between<L>},
    {L::random_range.address, &random_range<L>},
    {L::random_range_second_stream.address, &random_range_second_stream<L>},
    {L::current_object_record.address, &current_object_record<L>},
    {L::deselect_current_object.address, &deselect_current_object<L>},
    {L::validate_current_and_tracked_objects.address, &validate_current_and_tracked_objects<L>},
    {L::toggle_tracked_object.address, &toggle_tracked_object<L>},
    {L::clear_tracked_object.address, &clear_tracked_object<L>},
};

static constexpr recomp::FunctionEntry core_services_dos_only[] = {
    {Dos::write_object_trace_entry.address, &write_object_trace_entry},
    {Dos::reset_selection_markers.address, &reset_selection_markers},
};

const SubsystemFunctions core_services_table{
    "core services",
    {core_services_functions<Dos>, core_services_dos_only},
    {core_services_functions<Win>},
};

}  // namespace kolv
