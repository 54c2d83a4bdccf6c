// The translated routines of the front end's menus, their input loops and
// dialogs, by release.
#include "front_end_menus/hotspot_rectangles.h"
#include "front_end_menus/settings_dialog.h"
#include "front_end_menus/menu_boxes.h"
#include "front_end_menus/overwrite_box.h"
#include "front_end_menus/main_menu.h"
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

// The Windows settings dialogs: drawing, hot-spot lists, loading and
// applying the pages.
static constexpr recomp::FunctionEntry settings_dialog_windows[] = {
    {Win::draw_sound_settings_dialog.address, &draw_sound_settings_dialog},
    {Win::draw_display_settings_dialog.address, &draw_display_settings_dialog},
    {Win::display_dialog_label_inside.address, &entry_inside_code<Win::display_dialog_label_inside>},
    {Win::draw_play_settings_page.address, &draw_play_settings_page},
    {Win::play_page_locked_third_button.address, &play_page_locked_third_button},
    {Win::draw_pointer_settings_page.address, &draw_pointer_settings_page},
    {Win::set_display_page_hotspots.address, &set_display_page_hotspots},
    {Win::set_play_page_hotspots.address, &set_play_page_hotspots},
    {Win::set_pointer_page_hotspots.address, &set_pointer_page_hotspots},
    {Win::replace_with_display_page_hotspots.address, &replace_with_display_page_hotspots},
    {Win::replace_with_play_page_hotspots.address, &replace_with_play_page_hotspots},
    {Win::replace_with_pointer_page_hotspots.address, &replace_with_pointer_page_hotspots},
    {Win::load_display_page_state.address, &load_display_page_state},
    {Win::load_play_page_state.address, &load_play_page_state},
    {Win::load_pointer_page_state.address, &load_pointer_page_state},
    {Win::apply_display_page.address, &apply_display_page},
    {Win::apply_play_page.address, &apply_play_page},
    {Win::apply_pointer_page.address, &apply_pointer_page},
    {Win::set_pointer_button_table.address, &set_pointer_button_table},
};

// The two-line boxes and the yes/no loops under them; the overwrite
// question of the save menu.
template <class L>
static constexpr recomp::FunctionEntry menu_box_functions[] = {
    {L::draw_notice_box.address, &draw_notice_box<L>},
    {L::draw_menu_input_box.address, &draw_menu_input_box<L>},
    {L::draw_menu_input_ok_box.address, &draw_menu_input_ok_box<L>},
    {L::draw_two_line_message.address, &draw_two_line_message<L>},
    {L::draw_menu_input_alt_box.address, &draw_menu_input_alt_box<L>},
    {L::menu_input_loop.address, &menu_input_loop<L>},
    {L::menu_input_loop_alt.address, &menu_input_loop_alt<L>},
    {L::menu_input_loop_ok.address, &menu_input_loop_ok<L>},
    {L::poll_notice_box.address, &poll_notice_box<L>},
    {L::confirm_overwrite_slot.address, &confirm_overwrite_slot<L>},
    {L::draw_overwrite_prompt.address, &draw_overwrite_prompt<L>},
};
static constexpr recomp::FunctionEntry menu_box_functions_dos[] = {
    {Dos::confirm_slot_choice.address, &confirm_slot_choice},
    {Dos::wait_for_yes_key.address, &wait_for_yes_key},
};
static constexpr recomp::FunctionEntry menu_box_functions_win[] = {
    {Win::draw_menu_input_session_box.address, &draw_menu_input_session_box},
    {Win::menu_input_loop_session.address, &menu_input_loop_session},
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
    {hotspot_rectangle_functions_dos, menu_box_functions<Dos>, menu_box_functions_dos, load_save_menu_functions_dos},
    {hotspot_rectangle_functions_win, settings_dialog_windows, menu_box_functions<Win>, menu_box_functions_win,
     load_save_menu_functions_win},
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
