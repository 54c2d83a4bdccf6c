// The translated routines of the level graphics and panels, by release.
#include "function_tables.h"
#include "level_graphics/level_graphics.h"
#include "level_graphics/panel_monitor.h"
#include "level_graphics/panel_copy.h"
#include "level_graphics/panel_gauge.h"
#include "level_graphics/subject_picture.h"
#include "level_graphics/subject_plate.h"
#include "text/entry_traps.h"

namespace kolv {

// Pairs the address of each translated routine with the C++ function that carries it out, and
// gathers the pairs into one table with a list for each release. Routines written once for both
// releases sit in arrays templated on the layout L, so a single row yields, for example,
// Dos::draw_panel_gauge.address with draw_panel_gauge<Dos>, and the same pair for Win. Routines
// that differ or exist in one release only sit in plain arrays. Naming an array for a release in
// the final table is what instantiates its rows, and the linker then needs that release's
// instantiation of every function in them.
template <class L>
static constexpr recomp::FunctionEntry level_graphics_functions[] = {
    {L::load_level_graphics.address, &load_level_graphics<L>},
    {L::load_picture_bank_sets.address, &load_picture_bank_sets<L>},
    {L::load_picture_bank_set.address, &load_picture_bank_set<L>},
    {L::apply_panel_textures.address, &apply_panel_textures<L>},
};
// The panel monitor.
template <class L>
static constexpr recomp::FunctionEntry panel_monitor_functions[] = {
    {L::build_palette_shade_tables.address, &build_palette_shade_tables<L>},
    {L::draw_monitor_row.address, &draw_monitor_row<L>},
    {L::swap_monitor_states.address, &swap_monitor_states<L>},
    {L::switch_to_monitor_channel_1.address, &switch_to_monitor_channel_1<L>},
    {L::switch_to_monitor_channel_0.address, &switch_to_monitor_channel_0<L>},
    {L::select_render_mode_and_dispatch.address, &select_render_mode_and_dispatch<L>},
    {L::select_render_mode_and_dispatch_return.address, &select_render_mode_and_dispatch_return<L>},
    {L::start_graphic_set_sound.address, &start_graphic_set_sound<L>},
    {L::select_graphic_set.address, &select_graphic_set<L>},
    {L::stop_graphic_set.address, &stop_graphic_set<L>},
    {L::draw_monitor_frame.address, &draw_monitor_frame<L>},
    {L::run_monitor_sweep_to_mode_0.address, &run_monitor_sweep_to_mode_0<L>},
    {L::draw_monitor_bands.address, &draw_monitor_bands<L>},
    {L::run_monitor_sweep_to_mode_3.address, &run_monitor_sweep_to_mode_3<L>},
    {L::draw_monitor_part.address, &draw_monitor_part<L>},
    {L::compose_monitor_picture.address, &compose_monitor_picture<L>},
    {L::select_monitor_levels.address, &select_monitor_levels<L>},
};
// Kept out of the templated arrays because its row names a constant of the Win layout, and listed
// for that release alone. The handler takes the same constant as its template argument, so address
// and argument must change together.
static constexpr recomp::FunctionEntry windows_entries_inside_code[] = {
    {Win::load_level_graphics_operand.address, &entry_inside_code<Win::load_level_graphics_operand>},
};

// The panel copies, the subject picture, plate and gauge.
template <class L>
static constexpr recomp::FunctionEntry panel_functions[] = {
    {L::show_panel_areas_low.address, &show_panel_areas_low<L>},
    {L::update_subject_picture.address, &update_subject_picture<L>},
    {L::compose_subject_picture.address, &compose_subject_picture<L>},
    {L::restore_subject_picture.address, &restore_subject_picture<L>},
    {L::restore_subject_strip.address, &restore_subject_strip<L>},
    {L::draw_panel_gauge.address, &draw_panel_gauge<L>},
    {L::draw_subject_plate.address, &draw_subject_plate<L>},
    {L::draw_blank_subject_plate.address, &draw_blank_subject_plate<L>},
};
// These handlers read the Dos layout directly and need no template argument. Each plate_copy_tail
// row names its constant twice, for the address and for the handler, and the number after it
// repeats the one ending the constant's name, as in 120 with subject_plate_high_run_120; a
// mismatch would still compile.
static constexpr recomp::FunctionEntry dos_panel_functions[] = {
    {Dos::show_panel_areas_high.address, &show_panel_areas_high_dos},
    {Dos::copy_panel_rows_high.address, &copy_panel_rows_high_dos},
    {Dos::copy_bottom_bar_high.address, &copy_bottom_bar_high_dos},
    {Dos::redraw_dirty_panel_regions.address, &redraw_dirty_panel_regions},
    {Dos::write_side_panel_rows.address, &write_side_panel_rows},
    {Dos::write_bottom_strip.address, &write_bottom_strip},
    {Dos::subject_plate_inside_load.address, &subject_plate_inside_load},
    {Dos::subject_plate_high_run_120.address, &plate_copy_tail<Dos::subject_plate_high_run_120, 120>},
    {Dos::subject_plate_high_run_119.address, &plate_copy_tail<Dos::subject_plate_high_run_119, 119>},
    {Dos::subject_plate_high_run_118.address, &plate_copy_tail<Dos::subject_plate_high_run_118, 118>},
    {Dos::subject_plate_high_run_117.address, &plate_copy_tail<Dos::subject_plate_high_run_117, 117>},
    {Dos::subject_plate_low_run_43.address, &plate_copy_tail<Dos::subject_plate_low_run_43, 43>},
};
// The low-resolution copies have rows here because show_panel_areas_low<Win>, which comes from the
// shared array, calls them through the layout's routines and not as C++ functions.
static constexpr recomp::FunctionEntry windows_panel_functions[] = {
    {Win::show_panel_areas_high.address, &show_panel_areas_high_win},
    {Win::copy_panel_rows_high.address, &copy_panel_rows_high_win},
    {Win::copy_bottom_bar_high.address, &copy_bottom_bar_high_win},
    {Win::copy_panel_rows_low.address, &copy_panel_rows_low_win},
    {Win::copy_bottom_bar_low.address, &copy_bottom_bar_low_win},
    {Win::blank_plate_high_run_309.address, &plate_copy_tail<Win::blank_plate_high_run_309, 309>},
};

// The DOS list comes first and the Windows list second. An array left out of a list drops its
// routines from that release without a compile error, so a new array must be added here too. The
// arrays have static storage, so they outlive any use of this table.
const SubsystemFunctions level_graphics_table{
    "level_graphics",
    {level_graphics_functions<Dos>, panel_monitor_functions<Dos>, panel_functions<Dos>, dos_panel_functions},
    {level_graphics_functions<Win>, windows_entries_inside_code, panel_monitor_functions<Win>, panel_functions<Win>,
     windows_panel_functions},
};

}  // namespace kolv
