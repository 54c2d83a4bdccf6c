// The translated routines of the map, the territories and the map sprites,
// by release.
#include "function_tables.h"
#include "map/area_frame.h"
#include "map/area_terrain.h"
#include "map/areas.h"
#include "map/border_posts.h"
#include "map/debug_names.h"
#include "map/map_markers.h"
#include "map/map_sprite.h"
#include "map/record_pools.h"
#include "map/territories.h"
#include "text/entry_traps.h"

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
    {L::area_frame_step.address, &area_frame_step<L>},
    {L::format_area_countdown.address, &format_area_countdown<L>},
    {L::draw_area_damage.address, &draw_area_damage<L>},
    {L::area_damage_tile_count.address, &area_damage_tile_count<L>},
    {L::snap_to_area_axis.address, &snap_to_area_axis<L>},
    {L::snap_order_target_to_area.address, &snap_order_target_to_area<L>},
};

// The DOS copy's debugging print of a name by index: its start, the table
// of its print blocks (code data) and the blocks.
static constexpr recomp::FunctionEntry debug_name_functions_dos[] = {
    {Dos::print_debug_name.address, &print_debug_name},
    {Dos::debug_name_jumps, &code_table_entered<Dos::debug_name_jumps>},
    {Dos::print_debug_name_block_0.address, &print_debug_name_block<0>},
    {Dos::print_debug_name_block_1.address, &print_debug_name_block<1>},
    {Dos::print_debug_name_block_2.address, &print_debug_name_block<2>},
    {Dos::print_debug_name_block_3.address, &print_debug_name_block<3>},
    {Dos::print_debug_name_block_4.address, &print_debug_name_block<4>},
};

// The terrain of the areas' spans and the cut of their route zones.
template <class L>
static constexpr recomp::FunctionEntry area_terrain_functions[] = {
    {L::set_cell_terrain_50.address, &set_cell_terrain<L, 50>},
    {L::set_cell_terrain_47.address, &set_cell_terrain<L, 47>},
    {L::set_cell_terrain_43.address, &set_cell_terrain<L, 43>},
    {L::set_cell_terrain_23.address, &set_cell_terrain<L, 23>},
    {L::set_cell_terrain_7.address, &set_cell_terrain<L, 7>},
    {L::lay_destroyed_area_terrain.address, &lay_destroyed_area_terrain<L>},
    {L::lay_area_terrain.address, &lay_area_terrain<L>},
    {L::cut_area_route_rectangle.address, &cut_area_route_rectangle<L>},
    {L::set_up_area_strength.address, &set_up_area_strength<L>},
    {L::spawn_area_debris_effect.address, &spawn_area_debris_effect<L>},
    {L::damage_area_at_cell.address, &damage_area_at_cell<L>},
    {L::start_area_rebuild.address, &start_area_rebuild<L>},
    {L::reset_ai_area_list.address, &reset_ai_area_list<L>},
    {L::free_side_3_regions.address, &free_side_3_regions<L>},
    {L::spawn_area_effects_vertical.address, &spawn_area_effects_vertical<L>},
    {L::spawn_area_effects_horizontal.address, &spawn_area_effects_horizontal<L>},
};
// The DOS copy's setter that nothing calls.
static constexpr recomp::FunctionEntry area_terrain_functions_dos[] = {
    {Dos::set_cell_terrain_49.address, &set_cell_terrain<Dos, 49>},
    {Dos::spawn_area_centre_sprites.address, &spawn_area_centre_sprites},
};

// An address inside the Windows copy's start of a rebuild that its table
// lists.
static constexpr recomp::FunctionEntry area_terrain_functions_win[] = {
    {Win::inside_start_area_rebuild.address, &entry_inside_code<Win::inside_start_area_rebuild>},
};

// The territories' markers.
template <class L>
static constexpr recomp::FunctionEntry territory_functions[] = {
    {L::build_region_markers.address, &build_region_markers<L>},
    {L::add_region_marker.address, &add_region_marker<L>},
    {L::make_region_marker_item.address, &make_region_marker_item<L>},
    {L::update_flag_item_masks.address, &update_flag_item_masks<L>},
    {L::find_region_marker_near_point.address, &find_region_marker_near_point<L>},
    {L::add_map_markers_to_draw_list.address, &add_map_markers_to_draw_list<L>},
    {L::draw_map_item_values.address, &draw_map_item_values<L>},
};

// The territories' border posts.
template <class L>
static constexpr recomp::FunctionEntry border_post_functions[] = {
    {L::trace_region_borders.address, &trace_region_borders<L>},
    {L::walk_border_line.address, &walk_border_line<L>},
    {L::reset_border_posts.address, &reset_border_posts<L>},
    {L::clear_border_bitmap.address, &clear_border_bitmap<L>},
    {L::test_border_bit.address, &test_border_bit<L>},
    {L::set_border_bit.address, &set_border_bit<L>},
    {L::alloc_border_post.address, &alloc_border_post<L>},
    {L::place_border_post.address, &place_border_post<L>},
    {L::probe_border_bit.address, &probe_border_bit<L>},
    {L::draw_border_posts.address, &draw_border_posts<L>},
    {L::draw_border_post.address, &draw_border_post<L>},
};

// The map-sprite table.
template <class L>
static constexpr recomp::FunctionEntry map_sprite_functions[] = {
    {L::clear_map_sprites.address, &clear_map_sprites<L>},
    {L::find_free_map_sprite.address, &find_free_map_sprite<L>},
    {L::spawn_map_sprite.address, &spawn_map_sprite<L>},
    {L::find_duplicate_map_sprite.address, &find_duplicate_map_sprite<L>},
    {L::update_map_sprites.address, &update_map_sprites<L>},
    {L::update_map_sprite.address, &update_map_sprite<L>},
    {L::spawn_four_frame_map_sprite.address, &spawn_four_frame_map_sprite<L>},
    {L::spawn_random_map_sprite.address, &spawn_random_map_sprite<L>},
    {L::spawn_chain_stage_two.address, &spawn_chain_stage_two<L>},
    {L::spawn_chain_stage_three.address, &spawn_chain_stage_three<L>},
    {L::find_animated_item_kind.address, &find_animated_item_kind<L>},
    {L::animate_map_items.address, &animate_map_items<L>},
};
// These two are written against the DOS layout alone, so they stand outside the shared template.
// The raised spawner starts 64 above the given point with trigger 0, so it has no routine and no
// successor; its rise count runs from 0 to 10 at two frames a step, which takes 20 off y. The
// alternative spawner runs the same chain start as spawn_random_map_sprite, but leaves the upper
// register halves as they came, where the other clears those of EAX and EBX and loads ECX and EDX
// whole before the random call. A change to the chain start therefore reaches both.
static constexpr recomp::FunctionEntry map_sprite_functions_dos[] = {
    {Dos::spawn_raised_rising_map_sprite.address, &spawn_raised_rising_map_sprite},
    {Dos::spawn_random_map_sprite_alt.address, &spawn_random_map_sprite_alt},
};
// This address lies at a point inside the update of one sprite, so it counts on work already done:
// ESI must hold the record, and AX and BX its point, because the entry loads only CX. It then
// shares call_at_trigger with the normal path: the sprite's routine is called, and the frame
// offset advances afterwards, which may end the sprite. Delay, ticks and rising are not touched
// here. The return point of that call is named after update_map_sprite on both paths, so the two
// have to stay in step.
static constexpr recomp::FunctionEntry map_sprite_functions_win[] = {
    {Win::update_map_sprite_at_trigger.address, &update_map_sprite_at_trigger},
};

// The ten-byte record pools.
template <class L>
static constexpr recomp::FunctionEntry record_pool_functions[] = {
    {L::find_free_ten_byte_slot.address, &find_free_ten_byte_slot<L>},
    {L::update_impact_spots.address, &update_impact_spots<L>},
};

// The first list is the DOS release's and the second the Windows release's. A shared template is
// instanced once for each, so one row yields two entries with that release's own address. A
// routine belongs in a shared table only if both layouts define its address, since the template
// would not compile otherwise; one known to a single release goes into that release's own table.
// Several routines here are reached by guest address and not by C++ name: the sprite pass hands on
// the address of update_map_sprite, and a spawn stores its successor's address in the record.
const SubsystemFunctions map_table{
    "map",
    {
        area_functions<Dos>,
        debug_name_functions_dos,
        area_terrain_functions<Dos>,
        area_terrain_functions_dos,
        territory_functions<Dos>,
        border_post_functions<Dos>,
        record_pool_functions<Dos>,
        map_sprite_functions<Dos>,
        map_sprite_functions_dos,
    },
    {
        area_functions<Win>,
        area_terrain_functions<Win>,
        area_terrain_functions_win,
        territory_functions<Win>,
        border_post_functions<Win>,
        record_pool_functions<Win>,
        map_sprite_functions<Win>,
        map_sprite_functions_win,
    },
};

}  // namespace kolv
