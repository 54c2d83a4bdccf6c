// The translated routines of the front end's menus, their input loops and
// dialogs, by release.
#include "front_end_menus/hotspot_rectangles.h"
#include "front_end_menus/settings_dialog.h"
#include "front_end_menus/menu_boxes.h"
#include "front_end_menus/overwrite_box.h"
#include "front_end_menus/main_menu.h"
#include "front_end_menus/load_save_menus.h"
#include "front_end_menus/in_game_menu.h"
#include "front_end_menus/message_boxes.h"
#include "front_end_menus/sound_menus.h"
#include "front_end_menus/options_screens.h"
#include "cpu/interpreter.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The hot-spot rectangles: the 320 x 200 set copied into the lists and the
// sound dialog's list made relative to the panel origin, with the entries
// of the function table inside both bodies; the Windows release's copy of
// its 320 x 200 lists.
static constexpr recomp::FunctionEntry hotspot_rectangle_functions_dos[] = {
    {Dos::set_low_resolution_hotspot_rectangles.address, &set_low_resolution_hotspot_rectangles},
    recomp::game_code_entry<Dos::low_resolution_rectangles_inside_x2_18>(),
    {Dos::low_resolution_rectangles_load_y2_18.address, &low_resolution_rectangles_load_y2_18},
    {Dos::low_resolution_rectangles_store_y2_18.address, &low_resolution_rectangles_store_y2_18},
    recomp::game_code_entry<Dos::low_resolution_rectangles_inside_y1_25>(),
    {Dos::low_resolution_rectangles_load_y2_25.address, &low_resolution_rectangles_load_y2_25},
    {Dos::low_resolution_rectangles_store_x2_49.address, &low_resolution_rectangles_store_x2_49},
    {Dos::make_sound_dialog_hotspots_relative.address, &make_sound_dialog_hotspots_relative},
    {Dos::sound_dialog_relative_inside_y1_7.address, &sound_dialog_relative_inside_y1_7},
};
// The same address name stands for different code in the two releases: under Dos it leads to
// set_low_resolution_hotspot_rectangles, here to copy_low_resolution_hotspot_lists. A change to
// the DOS function therefore does not reach the Windows address. The DOS table also lists
// addresses in the middle of its two routines, while this one lists a routine start only.
static constexpr recomp::FunctionEntry hotspot_rectangle_functions_win[] = {
    {Win::set_low_resolution_hotspot_rectangles.address, &copy_low_resolution_hotspot_lists},
};

// The Windows settings dialogs: drawing, hot-spot lists, loading and
// applying the pages.
static constexpr recomp::FunctionEntry settings_dialog_windows[] = {
    {Win::draw_sound_settings_dialog.address, &draw_sound_settings_dialog},
    {Win::draw_display_settings_dialog.address, &draw_display_settings_dialog},
    // One byte into the addition of the label offset's y to the push
    // button's label: the bytes from there on, up to the drawing of the
    // label and the rest of the routine.
    {Win::display_dialog_label_inside.address,
     &recomp::run_game_code_from<Win::display_dialog_label_inside, Win::draw_display_settings_dialog,
                                 Win::draw_play_settings_page.address>},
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
// These two are plain functions, not templates on the release, and are bound to Dos addresses
// only. They cannot move into menu_box_functions<L>, because that table is built once for Dos and
// once for Win: each of its rows needs an address under both releases and would be registered for
// both.
static constexpr recomp::FunctionEntry menu_box_functions_dos[] = {
    {Dos::confirm_slot_choice.address, &confirm_slot_choice},
    {Dos::wait_for_yes_key.address, &wait_for_yes_key},
};
// The Windows counterpart of the table above: the session box and its input loop, again without a
// release parameter. The rows that both releases share come from menu_box_functions<Win>, so a
// Windows lookup of a menu box needs both tables to be listed in front_end_menus_table.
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
// The two menus use the same templates as the DOS table, instantiated for Win. The middle row has
// no DOS partner: it is an address inside the load screen's code, and it needs a row of its own
// because a jump to that address does not match the start address of load_game_screen.
static constexpr recomp::FunctionEntry load_save_menu_functions_win[] = {
    {Win::load_game_screen.address, &load_game_screen<Win>},
    {Win::load_screen_inside_438000.address, &load_screen_inside_438000},
    {Win::save_game_menu.address, &save_game_menu<Win>},
};

// Collects the tables above under one name: the first list holds the DOS tables, the second the
// Windows ones. A new array has no effect until it is named in the list of its release. Tables
// with Dos addresses must stay in the first list and those with Win addresses in the second, since
// the array type is the same for both and the compiler cannot tell them apart. menu_box_functions
// appears in both lists, each time with the release as its argument; the settings dialogs appear
// only in the Windows list.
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
// Address and template argument must name the same release. run_main_menu<Dos> and
// run_main_menu<Win> have the same function type, so a row that pairs a Win address with the Dos
// instantiation would still compile and would run the menu with the other release's addresses.
static constexpr recomp::FunctionEntry main_menu_functions_win[] = {
    {Win::run_main_menu.address, &run_main_menu<Win>},
};

// The main menu has a table object of its own instead of a row in front_end_menus_table, so
// whoever gathers the subsystems has to name it separately. A namespace-scope const has internal
// linkage in C++ unless an extern declaration comes first; the same holds for the other table
// objects here, which need such a declaration in view to be used from elsewhere.
const SubsystemFunctions main_menu_table{
    "front_end_menus: main menu",
    {main_menu_functions_dos},
    {main_menu_functions_win},
};

// The options screens: the DOS release's panel and the Windows release's
// three pages.
static constexpr recomp::FunctionEntry options_screen_functions_dos[] = {
    {Dos::run_options_screen_dos.address, &run_options_screen_dos},
};
// Unlike the main menu, the options screen is not one template for both releases:
// run_options_screen_dos and run_options_screen_win are separate functions with separate address
// names. A change in behaviour that is meant for both has to be made twice.
static constexpr recomp::FunctionEntry options_screen_functions_win[] = {
    {Win::run_options_screen_win.address, &run_options_screen_win},
};

// Each list holds a single one-row table, DOS first and Windows second. Helper routines of these
// screens that also need to be reached by guest address would have to be added as rows to the
// arrays above, since only the entry routine of each release is listed.
const SubsystemFunctions options_screens_table{
    "front_end_menus: options screens",
    {options_screen_functions_dos},
    {options_screen_functions_win},
};

// The in-game message boxes A and B of the Windows release.
static constexpr recomp::FunctionEntry in_game_box_functions_win[] = {
    {Win::run_message_box_a.address, &run_message_box_a},
    {Win::handle_message_box_a_input.address, &handle_message_box_input<MessageBoxA>},
    {Win::pointer_in_box_a_first_button.address, &pointer_in_first_box_button<MessageBoxA>},
    {Win::pointer_in_box_a_second_button.address, &pointer_in_second_box_button<MessageBoxA>},
    {Win::count_down_box_a.address, &count_down_message_box<MessageBoxA>},
    {Win::drag_box_a.address, &drag_message_box<MessageBoxA>},
    {Win::pointer_over_box_a.address, &pointer_over_message_box<MessageBoxA>},
    {Win::press_box_a_buttons.address, &press_message_box_buttons<MessageBoxA>},
    {Win::start_box_a_drag.address, &start_message_box_drag<MessageBoxA>},
    {Win::restart_box_a_countdown.address, &restart_message_box_countdown<MessageBoxA>},
    {Win::open_message_box_b.address, &open_message_box_b},
    {Win::run_message_box_b.address, &run_message_box_b},
    {Win::handle_message_box_b_input.address, &handle_message_box_input<MessageBoxB>},
    {Win::pointer_in_box_b_first_button.address, &pointer_in_first_box_button<MessageBoxB>},
    {Win::pointer_in_box_b_second_button.address, &pointer_in_second_box_button<MessageBoxB>},
    {Win::count_down_box_b.address, &count_down_message_box<MessageBoxB>},
    {Win::drag_box_b.address, &drag_message_box<MessageBoxB>},
    {Win::pointer_over_box_b.address, &pointer_over_message_box<MessageBoxB>},
    {Win::press_box_b_buttons.address, &press_message_box_buttons<MessageBoxB>},
    {Win::start_box_b_drag.address, &start_message_box_drag<MessageBoxB>},
    {Win::restart_box_b_countdown.address, &restart_message_box_countdown<MessageBoxB>},
    {Win::stored_pointer_over_box_b.address, &stored_pointer_over_box_b},
};

// The in-game menu and its pages, the confirmation window and the test of
// the pointer over the in-game panels, with the function table's entries
// inside them.
static constexpr recomp::FunctionEntry in_game_menu_functions_win[] = {
    {Win::test_pointer_over_panels.address, &test_pointer_over_panels},
    {Win::stored_pointer_over_game_menu.address, &stored_pointer_over_game_menu},
    {Win::stored_pointer_over_game_menu_inside.address, &entry_inside_code<Win::stored_pointer_over_game_menu_inside>},
    {Win::stored_pointer_over_confirmation_window.address, &stored_pointer_over_confirmation_window},
    {Win::run_confirmation_window.address, &run_confirmation_window},
    {Win::run_confirmation_window_inside.address, &entry_inside_code<Win::run_confirmation_window_inside>},
    {Win::draw_two_texts.address, &draw_two_texts},
    {Win::draw_confirmation_frame.address, &draw_confirmation_frame},
    {Win::draw_confirmation_frame_inside.address, &entry_inside_code<Win::draw_confirmation_frame_inside>},
    {Win::open_game_menu.address, &open_game_menu},
    {Win::show_game_menu_main_page.address, &show_game_menu_main_page},
    {Win::show_game_menu_confirm_page.address, &show_game_menu_confirm_page},
    {Win::show_game_menu_load_page.address, &show_game_menu_load_page},
    {Win::show_game_menu_save_page.address, &show_game_menu_save_page},
    {Win::show_game_menu_sound_page.address, &show_game_menu_sound_page},
    {Win::show_game_menu_sound_page_inside.address, &entry_inside_code<Win::show_game_menu_sound_page_inside>},
    {Win::show_game_menu_settings_page.address, &show_game_menu_settings_page},
    {Win::apply_sound_page.address, &apply_sound_page},
    {Win::run_game_menu.address, &run_game_menu},
    {Win::draw_game_menu_main_page.address, &draw_game_menu_main_page},
    {Win::draw_game_menu_main_page_inside.address, &entry_inside_code<Win::draw_game_menu_main_page_inside>},
    {Win::run_game_menu_sound_page.address, &run_game_menu_sound_page},
    {Win::run_game_menu_settings_page.address, &run_game_menu_settings_page},
    {Win::draw_game_menu_confirm_page.address, &draw_game_menu_confirm_page},
};

// The empty first list means that no DOS address is registered for the in-game panels. The Windows
// list joins the message boxes with the in-game menu. Boxes A and B mostly share templates that
// take MessageBoxA or MessageBoxB, so a change to such a template alters both boxes, and each row
// must keep the box letter of its address and of its argument in step. Rows with entry_inside_code
// are addresses within the routine listed just before them.
const SubsystemFunctions in_game_panels_table{
    "in_game_panels",
    {},
    {in_game_box_functions_win, in_game_menu_functions_win},
};

// The sound menus of the two releases.
static constexpr recomp::FunctionEntry sound_menu_functions_dos[] = {
    {Dos::run_sound_menu_dos.address, &run_sound_menu_dos},
};
// As with the options screens, the sound menu is a separate function for each release, so this row
// shares no code with the DOS row through a template parameter.
static constexpr recomp::FunctionEntry sound_menu_functions_win[] = {
    {Win::run_sound_menu_win.address, &run_sound_menu_win},
};

// Keeps the order of the other tables: name, DOS list, Windows list. The text before the colon
// repeats the name of front_end_menus_table, so the full string, not its first part, is what tells
// the tables apart.
const SubsystemFunctions sound_menus_table{
    "front_end_menus: sound menus",
    {sound_menu_functions_dos},
    {sound_menu_functions_win},
};

}  // namespace kolv
