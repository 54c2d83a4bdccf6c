// The translated routines of the map items, by release.
#include "function_tables.h"
#include "map_items/map_item_frame.h"
#include "map_items/map_items.h"

namespace kolv {

// The map item table: slots, creation, lookup and removal, the per-block
// index and the marks on the map.
template <class L>
static constexpr recomp::FunctionEntry map_item_table_functions[] = {
    {L::find_free_map_item.address, &find_free_map_item<L>},
    {L::clear_map_items.address, &clear_map_items<L>},
    {L::get_map_item_position.address, &get_map_item_position<L>},
    {L::start_closing_map_item.address, &start_closing_map_item<L>},
    {L::build_map_item_block_lists.address, &build_map_item_block_lists<L>},
    {L::create_map_item.address, &create_map_item<L>},
    {L::init_map_item.address, &init_map_item<L>},
    {L::apply_stats_record.address, &apply_stats_record<L>},
    {L::flag_map_item_if_enclosed.address, &flag_map_item_if_enclosed<L>},
    {L::spawn_lost_drop_effect.address, &spawn_lost_drop_effect<L>},
    {L::find_map_item_at_point.address, &find_map_item_at_point<L>},
    {L::count_map_items_in_region.address, &count_map_items_in_region<L>},
    {L::remove_map_items_in_rectangle.address, &remove_map_items_in_rectangle<L>},
    {L::find_free_mark.address, &find_free_mark<L>},
    {L::draw_marks.address, &draw_marks<L>},
};

// These are plain functions tied to the `Dos` layout, not templates, so they cannot stand in the
// shared list, which is instantiated once for each release.
static constexpr recomp::FunctionEntry map_item_table_dos_only[] = {
    {Dos::count_used_map_items.address, &count_used_map_items},
    {Dos::find_map_item_near_pointer.address, &find_map_item_near_pointer},
    {Dos::remove_map_item_at_pointer.address, &remove_map_item_at_pointer},
};

// The first braces hold the DOS release's lists, the second the Windows release's. Each
// instantiation pairs a release's addresses with the functions built for that same layout, so the
// two must not be mixed. A routine added to the shared list needs an address in both layouts; one
// that exists in a single release belongs in a list of its own, as above.
const SubsystemFunctions map_items_table_table{
    "map_items (table)",
    {map_item_table_functions<Dos>, map_item_table_dos_only},
    {map_item_table_functions<Win>},
};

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

// Both releases have the same six routines here, so there is no extra DOS list. The steps that the
// pass uses, such as `tick_map_item_fuse`, are entered under their own addresses beside the pass
// itself.
const SubsystemFunctions map_items_frame_table{
    "map_items (frame pass)",
    {map_item_frame_functions<Dos>},
    {map_item_frame_functions<Win>},
};

}  // namespace kolv
