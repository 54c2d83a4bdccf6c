// The translated routines of the map, the territories and the map sprites,
// by release.
#include "function_tables.h"
#include "map/areas.h"
#include "map/territories.h"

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

// The territories' markers.
template <class L>
static constexpr recomp::FunctionEntry territory_functions[] = {
    {L::build_region_markers.address, &build_region_markers<L>},
    {L::add_region_marker.address, &add_region_marker<L>},
    {L::make_region_marker_item.address, &make_region_marker_item<L>},
    {L::update_flag_item_masks.address, &update_flag_item_masks<L>},
    {L::find_region_marker_near_point.address, &find_region_marker_near_point<L>},
};

const SubsystemFunctions map_table{
    "map",
    {
        area_functions<Dos>,
        territory_functions<Dos>,
    },
    {
        area_functions<Win>,
        territory_functions<Win>,
    },
};

}  // namespace kolv
