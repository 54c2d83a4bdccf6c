// The translated routines of the map overview's layout, lists, image and
// fills, by release.
#include "function_tables.h"
#include "spans/overview_layout.h"
#include "spans/overview_lists.h"
#include "spans/overview_marks.h"
#include "spans/overview_panel.h"
#include "spans/span_fills.h"
#include "spans/translucent_span.h"
#include "spans/video_bios.h"

namespace kolv {

// Pairs each routine's address in a release's layout with the C++ function for it. As a variable
// template it gives Dos and Win separate arrays with the same rows, each taking addresses and
// instantiations from its own layout. The functions are templates defined in other source files,
// so a row links only if that file instantiates the routine for both releases.
template <class L>
static constexpr recomp::FunctionEntry overview_functions[] = {
    {L::clear_overview_marker_list.address, &clear_overview_marker_list<L>},
    {L::build_overview_structure_list.address, &build_overview_structure_list<L>},
    {L::build_map_overview_image.address, &build_map_overview_image<L>},
    {L::set_up_overview.address, &set_up_overview<L>},
    {L::fill_solid_spans.address, &fill_solid_spans<L>},
    {L::fill_row_span.address, &fill_row_span<L>},
    {L::fill_column_span.address, &fill_column_span<L>},
    {L::draw_span_rectangle_outline.address, &draw_span_rectangle_outline<L>},
    {L::draw_open_rectangle_outline.address, &draw_open_rectangle_outline<L>},
    {L::fill_overview_rectangle.address, &fill_overview_rectangle<L>},
    {L::draw_overview_open_outline.address, &draw_overview_open_outline<L>},
    {L::draw_overview_rectangle_outline.address, &draw_overview_rectangle_outline<L>},
    {L::draw_span_translucent_unrolled.address, &draw_span_translucent_unrolled<L>},
    {L::draw_overview_panel.address, &draw_overview_panel<L>},
    {L::draw_overview_object_marks.address, &draw_overview_object_marks<L>},
    {L::draw_overview_route.address, &draw_overview_route<L>},
    {L::draw_overview_line.address, &draw_overview_line<L>},
    {L::plot_overview_pixel.address, &plot_overview_pixel<L>},
    {L::read_overview_pixel.address, &read_overview_pixel<L>},
    {L::update_overview_blink_marks.address, &update_overview_blink_marks<L>},
    {L::draw_overview_structure_marks.address, &draw_overview_structure_marks<L>},
    {L::draw_overview_pointer_label.address, &draw_overview_pointer_label<L>},
};
// These functions are not templates and take their addresses from Dos directly, so they stay out
// of the shared rows, which must compile for Win as well.
static constexpr recomp::FunctionEntry dos_only_functions[] = {
    {Dos::overview_image_marker_entry.address, &overview_image_marker_entry},
    {Dos::paint_overview_markers_one_colour.address, &paint_overview_markers_one_colour},
    {Dos::call_real_mode_video_bios.address, &call_real_mode_video_bios},
};

// The first list is for DOS, the second for Windows. The translucent steps add 129 entries per
// release, 86 and 43 for the two runs. The spans returned by the two kinds of calls refer to
// constexpr arrays, so they do not depend on the order in which source files are initialised.
const SubsystemFunctions spans_table{
    "spans",
    {overview_functions<Dos>, dos_only_functions, video_bios_value_entries(), translucent_step_entries<Dos>()},
    {overview_functions<Win>, translucent_step_entries<Win>()},
};

}  // namespace kolv
