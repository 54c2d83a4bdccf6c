// The translated routines of the DOS release's sprite blitters.
#include "core_services/empty_routine.h"
#include "dos_blitters/banked_primitives.h"
#include "function_tables.h"

namespace kolv {

// The banked SVGA drawing page: the page copy, points, runs, rectangles,
// lines and the map overview copy.
static constexpr recomp::FunctionEntry dos_banked_primitives_functions[] = {
    {Dos::blit_to_banked_svga.address, &blit_to_banked_svga},
    {Dos::plot_point_svga.address, &plot_point_svga},
    {Dos::read_point_svga.address, &read_point_svga},
    {Dos::plot_block_2x2_svga.address, &plot_block_2x2_svga},
    {Dos::fill_row_svga.address, &fill_row_svga},
    {Dos::fill_column_svga.address, &fill_column_svga},
    {Dos::fill_rectangle_svga.address, &fill_rectangle_svga},
    {Dos::fill_rectangle_svga_rows.address, &fill_rectangle_svga_rows},
    {Dos::svga_driver_return.address, &empty_routine<Dos::svga_driver_return>},
    {Dos::draw_line_svga.address, &draw_line_svga},
    {Dos::draw_map_overview_svga.address, &draw_map_overview_svga},
};

const SubsystemFunctions dos_banked_primitives_table{
    "DOS banked SVGA primitives",
    {dos_banked_primitives_functions},
    {},
};

}  // namespace kolv
