// The translated routines of the map overview's layout, lists, image and
// fills, by release.
#include "function_tables.h"
#include "spans/overview_layout.h"
#include "spans/overview_lists.h"
#include "spans/span_fills.h"
#include "spans/translucent_span.h"
#include "text/entry_traps.h"

namespace kolv {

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
};
static constexpr recomp::FunctionEntry dos_entries_inside_code[] = {
    {Dos::overview_image_marker_entry.address, &entry_inside_code<Dos::overview_image_marker_entry>},
};

const SubsystemFunctions spans_table{
    "spans",
    {overview_functions<Dos>, dos_entries_inside_code, translucent_step_entries<Dos>()},
    {overview_functions<Win>, translucent_step_entries<Win>()},
};

}  // namespace kolv
