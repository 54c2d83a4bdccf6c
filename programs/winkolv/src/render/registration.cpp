// The translated routines of the render top, its tables and its shapes, by
// release.
#include "function_tables.h"
#include "render/gauge_picture.h"
#include "render/graphics_blocks.h"
#include "render/link_status.h"
#include "render/link_status_bar.h"
#include "render/overview_marker_list.h"
#include "render/planar_panel.h"
#include "render/render_top.h"
#include "render/renderer_tables.h"
#include "render/shapes.h"
#include "render/territory_images.h"
#include "render/two_button_panel.h"

namespace kolv {

// Ties the guest address of each routine, taken from a release's layout, to the function that
// carries it out. The shared list is a template over the layout, so naming it with Dos or Win
// changes addresses and instantiations together. Routines of one release alone are plain functions
// and sit in arrays of their own, and the table at the end joins the lists by release. Every
// handler has the same signature, so the compiler accepts an address paired with the wrong
// function: both halves of an entry must name the same routine.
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
    {L::lookup_entry_rectangles.address, &lookup_entry_rectangles<L>},
    {L::reset_render_state.address, &reset_render_state<L>},
    {L::start_territory_blink.address, &start_territory_blink<L>},
    {L::build_territory_images.address, &build_territory_images<L>},
    {L::build_territory_outline_image.address, &build_territory_outline_image<L>},
    {L::save_territory_images.address, &save_territory_images<L>},
    {L::count_down_territory_blink.address, &count_down_territory_blink<L>},
    {L::select_territory_outline_source.address, &select_territory_outline_source<L>},
    {L::select_territory_fill_source.address, &select_territory_fill_source<L>},
};

// The DOS release's two-button panel on the planar screen.
static constexpr recomp::FunctionEntry planar_panel_functions_dos[] = {
    {Dos::draw_panel_buttons_up.address, &draw_panel_buttons_up},
    {Dos::draw_panel_left_button_down.address, &draw_panel_left_button_down},
    {Dos::draw_panel_right_button_down.address, &draw_panel_right_button_down},
    {Dos::copy_button_image.address, &copy_button_image},
    {Dos::show_two_button_panel.address, &show_two_button_panel},
    {Dos::copy_panel_to_planar_page.address, &copy_panel_to_planar_page},
};

// The Windows release's own: the network play's copies and the gauge.
static constexpr recomp::FunctionEntry windows_functions[] = {
    {Win::build_gauge_image.address, &build_gauge_image},
    {Win::draw_network_status_bar.address, &draw_network_status_bar},
    {Win::mark_player_departed_network_set.address, &mark_player_departed_network_set},
};

// The lists are told apart by position alone: the DOS tables come first, the Windows tables
// second. Each begins with the shared list instantiated for that release, then adds the release's
// own routines. Exchanging the two lines would still compile but pair each release with the
// other's addresses.
const SubsystemFunctions render_table{
    "render",
    {render_functions<Dos>, planar_panel_functions_dos},
    {render_functions<Win>, windows_functions},
};

}  // namespace kolv
