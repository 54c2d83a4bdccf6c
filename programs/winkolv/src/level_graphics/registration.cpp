// The translated routines of the level graphics and panels, by release.
#include "function_tables.h"
#include "level_graphics/level_graphics.h"
#include "level_graphics/panel_monitor.h"
#include "text/entry_traps.h"

namespace kolv {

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
static constexpr recomp::FunctionEntry windows_entries_inside_code[] = {
    {Win::load_level_graphics_operand.address, &entry_inside_code<Win::load_level_graphics_operand>},
};

const SubsystemFunctions level_graphics_table{
    "level_graphics",
    {level_graphics_functions<Dos>, panel_monitor_functions<Dos>},
    {level_graphics_functions<Win>, windows_entries_inside_code, panel_monitor_functions<Win>},
};

}  // namespace kolv
