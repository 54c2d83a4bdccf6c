// The translated routines of the front end's menus and their input loops,
// by release.
#include "front_end_menus/hotspot_rectangles.h"
#include "front_end_menus/load_save_menus.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The hot-spot rectangles: the 320 x 200 set copied into the lists and the
// sound dialog's list made relative to the panel origin, with the entries
// of the function table inside both bodies; the Windows release's copy of
// its 320 x 200 lists.
static constexpr recomp::FunctionEntry hotspot_rectangle_functions_dos[] = {
    {Dos::set_low_resolution_hotspot_rectangles.address, &set_low_resolution_hotspot_rectangles},
    {Dos::low_resolution_rectangles_inside_x2_18.address,
     &entry_inside_code<Dos::low_resolution_rectangles_inside_x2_18>},
    {Dos::low_resolution_rectangles_store_y2_18.address, &low_resolution_rectangles_store_y2_18},
    {Dos::low_resolution_rectangles_inside_y1_25.address,
     &entry_inside_code<Dos::low_resolution_rectangles_inside_y1_25>},
    {Dos::low_resolution_rectangles_store_x2_49.address, &low_resolution_rectangles_store_x2_49},
    {Dos::make_sound_dialog_hotspots_relative.address, &make_sound_dialog_hotspots_relative},
    {Dos::sound_dialog_relative_inside_y1_7.address, &sound_dialog_relative_inside_y1_7},
};
static constexpr recomp::FunctionEntry hotspot_rectangle_functions_win[] = {
    {Win::set_low_resolution_hotspot_rectangles.address, &copy_low_resolution_hotspot_lists},
};

// The load and save menus, with the Windows entry inside the load screen's
// drawing of the description field.
static constexpr recomp::FunctionEntry load_save_menu_functions_dos[] = {
    {Dos::load_game_screen.address, &load_game_screen<Dos>},
    {Dos::save_game_menu.address, &save_game_menu<Dos>},
};
static constexpr recomp::FunctionEntry load_save_menu_functions_win[] = {
    {Win::load_game_screen.address, &load_game_screen<Win>},
    {Win::load_screen_inside_438000.address, &load_screen_inside_438000},
    {Win::save_game_menu.address, &save_game_menu<Win>},
};

const SubsystemFunctions front_end_menus_table{
    "front_end_menus",
    {hotspot_rectangle_functions_dos, load_save_menu_functions_dos},
    {hotspot_rectangle_functions_win, load_save_menu_functions_win},
};

}  // namespace kolv
