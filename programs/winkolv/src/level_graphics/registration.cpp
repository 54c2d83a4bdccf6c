// The translated routines of the level graphics and panels, by release.
#include "function_tables.h"
#include "level_graphics/level_graphics.h"
#include "text/entry_traps.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry level_graphics_functions[] = {
    {L::load_level_graphics.address, &load_level_graphics<L>},
    {L::load_picture_bank_sets.address, &load_picture_bank_sets<L>},
    {L::load_picture_bank_set.address, &load_picture_bank_set<L>},
    {L::apply_panel_textures.address, &apply_panel_textures<L>},
};
static constexpr recomp::FunctionEntry windows_entries_inside_code[] = {
    {Win::load_level_graphics_operand.address, &entry_inside_code<Win::load_level_graphics_operand>},
};

const SubsystemFunctions level_graphics_table{
    "level_graphics",
    {level_graphics_functions<Dos>},
    {level_graphics_functions<Win>, windows_entries_inside_code},
};

}  // namespace kolv
