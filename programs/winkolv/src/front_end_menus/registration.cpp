// The translated routines of the front end's menus and their input loops,
// by release.
#include "front_end_menus/hotspot_rectangles.h"
#include "front_end_menus/main_menu.h"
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

const SubsystemFunctions front_end_menus_table{
    "front_end_menus",
    {hotspot_rectangle_functions_dos},
    {hotspot_rectangle_functions_win},
};

// The main menu that the session opens over the running game.
static constexpr recomp::FunctionEntry main_menu_functions_dos[] = {
    {Dos::run_main_menu.address, &run_main_menu<Dos>},
};
static constexpr recomp::FunctionEntry main_menu_functions_win[] = {
    {Win::run_main_menu.address, &run_main_menu<Win>},
};

const SubsystemFunctions main_menu_table{
    "front_end_menus: main menu",
    {main_menu_functions_dos},
    {main_menu_functions_win},
};

}  // namespace kolv
