// The translated routines of the core game services, by release.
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
};

static constexpr recomp::FunctionEntry core_services_dos_only[] = {
    {Dos::write_object_trace_entry.address, &write_object_trace_entry},
};

const SubsystemFunctions core_services_table{
    "core services",
    {core_services_functions<Dos>, core_services_dos_only},
    {core_services_functions<Win>},
};

}  // namespace kolv
