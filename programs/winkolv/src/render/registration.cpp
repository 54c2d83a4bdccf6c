// The translated routines of the render top, its tables and its shapes, by
// release.
#include "function_tables.h"
#include "render/gauge_picture.h"
#include "render/graphics_blocks.h"
#include "render/link_status.h"
#include "render/link_status_bar.h"
#include "render/render_top.h"
#include "render/renderer_tables.h"
#include "render/shapes.h"
#include "render/two_button_panel.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry render_functions[] = {
    {L::draw_panels_frame.address, &draw_panels_frame<L>},
    {L::draw_link_status_bar.address, &draw_link_status_bar<L>},
    {L::remap_level_pictures.address, &remap_level_pictures<L>},
    {L::remap_picture_bytes.address, &remap_picture_bytes<L>},
    {L::read_picture_dimensions.address, &read_picture_dimensions<L>},
    {L::mark_player_departed.address, &mark_player_departed<L>},
    {L::fill_blend_table.address, &fill_blend_table<L>},
    {L::draw_shape_pair.address, &draw_shape_pair<L>},
    {L::load_two_button_panel_files.address, &load_two_button_panel_files<L>},
};

// The Windows release's own: the network play's copies and the gauge.
static constexpr recomp::FunctionEntry windows_functions[] = {
    {Win::build_gauge_image.address, &build_gauge_image},
    {Win::draw_network_status_bar.address, &draw_network_status_bar},
    {Win::mark_player_departed_network_set.address, &mark_player_departed_network_set},
};

const SubsystemFunctions render_table{
    "render",
    {render_functions<Dos>},
    {render_functions<Win>, windows_functions},
};

}  // namespace kolv
