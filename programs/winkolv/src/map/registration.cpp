// The translated routines of the map, the territories and the map sprites,
// by release.
#include "function_tables.h"
#include "map/areas.h"

namespace kolv {

// The map areas.
template <class L>
static constexpr recomp::FunctionEntry area_functions[] = {
    {L::measure_area_block.address, &measure_area_block<L>},
    {L::build_map_areas.address, &build_map_areas<L>},
    {L::find_area_slot.address, &find_area_slot<L>},
    {L::revalidate_map_areas.address, &revalidate_map_areas<L>},
    {L::find_area_at_point.address, &find_area_at_point<L>},
    {L::find_flagged_area_at_point.address, &find_flagged_area_at_point<L>},
};

const SubsystemFunctions map_table{
    "map",
    {
        area_functions<Dos>,
    },
    {
        area_functions<Win>,
    },
};

}  // namespace kolv
