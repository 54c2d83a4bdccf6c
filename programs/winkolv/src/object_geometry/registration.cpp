// The translated routines of the object geometry and hit tests, by release.
#include "function_tables.h"
#include "object_geometry/diagnostics.h"
#include "object_geometry/map_item_tests.h"
#include "object_geometry/order_target.h"
#include "object_geometry/route_costs.h"
#include "object_geometry/route_zone_builder.h"
#include "object_geometry/sight_lines.h"
#include "object_geometry/spot_hits.h"
#include "object_geometry/structure_hits.h"

namespace kolv {
namespace {

// The structure hit tests and the rectangle test.
template <class L>
constexpr recomp::FunctionEntry structure_functions[] = {
    {L::point_in_rectangle.address, &point_in_rectangle<L>},
    {L::find_structure_at_point.address, &find_structure_at_point<L>},
    {L::find_structure_at_point_all_types.address, &find_structure_at_point_all_types<L>},
    {L::find_inactive_structure_at_point.address, &find_inactive_structure_at_point<L>},
    {L::find_structure_at_point_by_height.address, &find_structure_at_point_by_height<L>},
    {L::find_type0_structure_front_at_point.address, &find_type0_structure_front_at_point<L>},
    {L::is_type_zero_structure_at_point.address, &is_type_zero_structure_at_point<L>},
};

// Line of sight, the straight-line test and their line stepping.
template <class L>
constexpr recomp::FunctionEntry line_functions[] = {
    {L::check_line_of_sight.address, &check_sight_between_points<L>},
    {L::check_sight_to_map_item.address, &check_sight_to_map_item<L>},
    {L::check_sight_to_mover.address, &check_sight_to_mover<L>},
    {L::check_sight_between_records.address, &check_sight_between_records<L>},
    {L::check_sight_between_objects.address, &check_sight_between_objects<L>},
    {L::set_up_sight_line.address, &set_up_sight_line<L>},
    {L::step_sight_line_x_major.address, &step_sight_line_x_major<L>},
    {L::step_sight_line_y_major.address, &step_sight_line_y_major<L>},
    {L::step_sight_line_z_major.address, &step_sight_line_z_major<L>},
    {L::get_object_point_with_terrain.address, &get_object_point_with_terrain<L>},
    {L::mark_sight_line_cell.address, &mark_sight_line_cell<L>},
    {L::is_straight_line_walkable.address, &is_straight_line_walkable<L>},
};

// The route cost walk.
template <class L>
constexpr recomp::FunctionEntry cost_functions[] = {
    {L::sum_route_polyline_cost.address, &sum_route_polyline_cost<L>},
    {L::walk_segment_terrain_cost.address, &walk_segment_terrain_cost<L>},
    {L::set_up_cost_line.address, &set_up_cost_line<L>},
    {L::step_cost_line_x_major.address, &step_cost_line_x_major<L>},
    {L::step_cost_line_y_major.address, &step_cost_line_y_major<L>},
    {L::step_cost_line_z_major.address, &step_cost_line_z_major<L>},
};

// The map-item, rectangle and zone tests, and the spot hits.
template <class L>
constexpr recomp::FunctionEntry map_item_functions[] = {
    {L::test_rectangle_corners_in_box.address, &test_rectangle_corners_in_box<L>},
    {L::find_map_item_touching_tile_square.address, &find_map_item_touching_tile_square<L>},
    {L::find_map_item_at_point_filtered.address, &find_map_item_at_point_filtered<L>},
    {L::find_map_item_at_point_again.address, &find_map_item_at_point_again<L>},
    {L::is_point_on_map_item.address, &is_point_on_map_item<L>},
    {L::find_map_item_of_kind_touching_rectangle.address, &find_map_item_of_kind_touching_rectangle<L>},
    {L::test_point_in_zone_and_terrain.address, &test_point_in_zone_and_terrain<L>},
    {L::hit_map_item_spot_at_point.address, &hit_map_item_spot_at_point<L>},
    {L::find_map_item_spot_near_point.address, &find_map_item_spot_near_point<L>},
    {L::release_movers_bound_for_tile.address, &release_movers_bound_for_tile<L>},
};

// The DOS release's route-zone builder and diagnostics.
static constexpr recomp::FunctionEntry dos_only[] = {
    {Dos::build_route_zones.address, &build_route_zones},
    {Dos::build_route_zones_loop_head.address, &build_route_zones_loop_head},
    {Dos::find_next_zone_seed_tile.address, &find_next_zone_seed_tile},
    {Dos::is_tile_in_route_zone.address, &is_tile_in_route_zone},
    {Dos::tile_terrain_cell_address.address, &tile_terrain_cell_address},
    {Dos::fit_zone_pattern.address, &fit_zone_pattern},
    {Dos::match_zone_pattern_dos.address, &match_zone_pattern_dos},
    {Dos::match_zone_pattern_cell.address, &match_zone_pattern_cell},
    {Dos::add_pattern_zone_dos.address, &add_pattern_zone_dos},
    {Dos::add_run_zone_7_51.address, &add_run_zone_7_51},
    {Dos::add_run_zone_23.address, &add_run_zone_23},
    {Dos::measure_tile_runs.address, &measure_tile_runs},
    {Dos::set_zone_centre_tile_dos.address, &set_zone_centre_tile_dos},
    {Dos::clear_route_zones.address, &clear_route_zones},
    {Dos::ask_critical_error_action.address, &ask_critical_error_action},
    {Dos::print_part_table_report.address, &print_part_table_report},
    {Dos::print_weighted_attribute.address, &print_weighted_attribute},
    {Dos::print_part_kind_name.address, &print_part_kind_name},
};

// The Windows release's own list, the counterpart of dos_only. is_point_in_side_zone is declared
// as a plain function, not a template on the layout, so its entry names Win directly and can't go
// into map_item_functions, whose entries are all built from the layout parameter L. Each entry
// pairs the guest address of a routine with the host function that carries it out. The two must be
// kept in step, because every function here has the same signature and the compiler would accept a
// pair that doesn't belong together.
static constexpr recomp::FunctionEntry windows_only[] = {
    {Win::is_point_in_side_zone.address, &is_point_in_side_zone},
};

// The order target range test.
template <class L>
constexpr recomp::FunctionEntry order_functions[] = {
    {L::check_object_order_target.address, &check_object_order_target<L>},
};

}  // namespace

// The first list of tables serves DOS and the second Windows. The shared tables are templates, so
// each routine in them appears once per release, at the address that release's layout gives:
// walk_segment_terrain_cost stands in both lists under two layout addresses with two
// instantiations. A new shared routine needs an address in both layouts and an instantiation for
// both in its own source file, or this table won't build. A routine of one release belongs in
// dos_only or windows_only. A const object at namespace scope is local to its file unless an
// extern declaration comes first.
const SubsystemFunctions object_geometry_table{
    "object_geometry",
    {
        structure_functions<Dos>,
        line_functions<Dos>,
        cost_functions<Dos>,
        order_functions<Dos>,
        map_item_functions<Dos>,
        dos_only,
    },
    {
        structure_functions<Win>,
        line_functions<Win>,
        cost_functions<Win>,
        order_functions<Win>,
        map_item_functions<Win>,
        windows_only,
    },
};

}  // namespace kolv
