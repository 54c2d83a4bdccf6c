// The translated routines of the map items, by release.
#include "function_tables.h"
#include "map_items/map_item_frame.h"

namespace kolv {

// The map items' pass of the frame: animation, pulses, fuses and sprites.
template <class L>
static constexpr recomp::FunctionEntry map_item_frame_functions[] = {
    {L::update_and_draw_map_items.address, &update_and_draw_map_items<L>},
    {L::update_and_draw_map_item.address, &update_and_draw_map_item<L>},
    {L::spawn_marker_hit_effect.address, &spawn_marker_hit_effect<L>},
    {L::cycle_pulsing_map_item.address, &cycle_pulsing_map_item<L>},
    {L::scale_impact_strength_at_point.address, &scale_impact_strength_at_point<L>},
    {L::tick_map_item_fuse.address, &tick_map_item_fuse<L>},
};

const SubsystemFunctions map_items_frame_table{
    "map_items (frame pass)",
    {map_item_frame_functions<Dos>},
    {map_item_frame_functions<Win>},
};

}  // namespace kolv
