// The translated routines of the front end's hot-spot handlers, slot lists
// and hot-spot layouts, by release.
#include "front_end_handlers/bottom_button_handlers.h"
#include "front_end_handlers/description_entry.h"
#include "front_end_handlers/display_handlers.h"
#include "front_end_handlers/hotspot_shifting.h"
#include "front_end_handlers/hotspot_layout.h"
#include "front_end_handlers/menu_button_handlers.h"
#include "front_end_handlers/menu_frame.h"
#include "front_end_handlers/slot_list_handlers.h"
#include "front_end_handlers/slot_list_drawing.h"
#include "front_end_handlers/slot_list_texts.h"
#include "front_end_handlers/sound_handlers.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {


// Menu buttons and slot texts: the main menu's text buttons, the options
// screens' choice rows, the save-slot headers and the list entry text.
template <class L>
static constexpr recomp::FunctionEntry menu_button_and_slot_text_functions[] = {
    {L::main_menu_button_0_handler.address, &main_menu_button_0_handler<L>},
    {L::main_menu_button_1_handler.address, &main_menu_button_1_handler<L>},
    {L::main_menu_button_2_handler.address, &main_menu_button_2_handler<L>},
    {L::main_menu_button_3_handler.address, &main_menu_button_3_handler<L>},
    {L::main_menu_button_4_handler.address, &main_menu_button_4_handler<L>},
    {L::scroll_speed_0_handler.address, &scroll_speed_0_handler<L>},
    {L::scroll_speed_1_handler.address, &scroll_speed_1_handler<L>},
    {L::scroll_speed_2_handler.address, &scroll_speed_2_handler<L>},
    {L::presentation_on_handler.address, &presentation_on_handler<L>},
    {L::presentation_off_handler.address, &presentation_off_handler<L>},
    {L::read_slot_headers.address, &read_slot_headers<L>},
    {L::read_alt_slot_headers.address, &read_alt_slot_headers<L>},
    {L::prepare_save_slots.address, &prepare_save_slots<L>},
    {L::fetch_list_entry_text.address, &fetch_list_entry_text<L>},
    {L::fetch_alt_slot_text.address, &fetch_alt_slot_text<L>},
};

// These rows can't join the template list above. That list is instantiated with Dos as well as
// Win, so each name in it has to exist in both layouts, while the handlers here are plain
// functions whose addresses are taken from Win alone. In the last three rows the routine stands
// twice, once for the address and once as the template argument of `entry_inside_code`; the two
// have to name the same routine, since each instantiation is tied to its argument and not to the
// row it stands in.
static constexpr recomp::FunctionEntry menu_button_and_slot_text_windows_only[] = {
    {Win::extra_option_on_handler.address, &extra_option_on_handler},
    {Win::extra_option_off_handler.address, &extra_option_off_handler},
    {Win::mode_option_0_handler.address, &mode_option_0_handler},
    {Win::mode_option_1_handler.address, &mode_option_1_handler},
    {Win::mode_option_2_handler.address, &mode_option_2_handler},
    {Win::computer_player_option_0_handler.address, &computer_player_option_0_handler},
    {Win::computer_player_option_1_handler.address, &computer_player_option_1_handler},
    {Win::computer_player_option_2_handler.address, &computer_player_option_2_handler},
    {Win::pointer_option_first_handler.address, &pointer_option_first_handler},
    {Win::pointer_option_second_handler.address, &pointer_option_second_handler},
    {Win::pointer_sub_option_first_handler.address, &pointer_sub_option_first_handler},
    {Win::pointer_sub_option_second_handler.address, &pointer_sub_option_second_handler},
    {Win::next_page_handler.address, &next_page_handler},
    // Entries inside the list entry text's slot branch: nothing enters there.
    {Win::fetch_list_entry_text_inside_a9.address, &entry_inside_code<Win::fetch_list_entry_text_inside_a9>},
    {Win::fetch_list_entry_text_inside_aa.address, &entry_inside_code<Win::fetch_list_entry_text_inside_aa>},
    {Win::fetch_list_entry_text_inside_ac.address, &entry_inside_code<Win::fetch_list_entry_text_inside_ac>},
};

// The first braces hold the DOS lists, the second the Windows lists. Naming the template list with
// <Dos> and with <Win> instantiates every handler in it for that release, so DOS gets 15 entries
// and Windows 15 + 16 = 31. A const object at namespace scope has internal linkage unless an
// extern declaration comes before it, so other files can refer to this table by name only if such
// a declaration is included above.
const SubsystemFunctions front_end_handlers_slot_texts_table{
    "front_end_handlers (menu buttons, slot texts)",
    {menu_button_and_slot_text_functions<Dos>},
    {menu_button_and_slot_text_functions<Win>, menu_button_and_slot_text_windows_only},
};


// The menu frame with its bottom buttons, the buttons' hot-spot handlers,
// and the hot-spot lists fitted to the display mode.
template <class L>
static constexpr recomp::FunctionEntry menu_frame_functions[] = {
    {L::draw_menu_highlight.address, &draw_menu_highlight<L>},
    {L::press_accept_button.address, &press_accept_button<L>},
    {L::press_cancel_button.address, &press_cancel_button<L>},
    {L::accept_chosen_slot.address, &accept_chosen_slot<L>},
    {L::cancel_at_once.address, &cancel_at_once<L>},
    {L::accept_with_sound.address, &accept_with_sound<L>},
    {L::cancel_with_sound.address, &cancel_with_sound<L>},
    {L::load_menu_hotspot_layout.address, &load_menu_hotspot_layout<L>},
    {L::refresh_menu_hotspots_on_high_resolution.address, &refresh_menu_hotspots_on_high_resolution<L>},
    {L::refresh_menu_hotspots_on_low_resolution.address, &refresh_menu_hotspots_on_low_resolution<L>},
};
// `draw_dialog_buttons_alt` fixes its layout to Dos in its own body, hence no template argument
// here. It lowers the same two countdowns as `draw_menu_highlight`, so a frame that runs both
// takes 2 off a running countdown of a button that both draw: 5 becomes 3, and the pressed picture
// lasts half as many frames.
static constexpr recomp::FunctionEntry menu_frame_functions_dos[] = {
    {Dos::draw_dialog_buttons_alt.address, &draw_dialog_buttons_alt},
    {Dos::copy_high_resolution_hotspot_rects.address, &copy_high_resolution_hotspot_rects},
};
// Kept apart from the DOS row for high-resolution hot-spots because the two layouts name different
// routines, one for rects and one for lists. A row in the shared template must find the same
// member name in Dos and in Win, or the instantiation for one of them fails to compile.
static constexpr recomp::FunctionEntry menu_frame_functions_win[] = {
    {Win::copy_high_resolution_hotspot_lists.address, &copy_high_resolution_hotspot_lists},
};

// Every list has the same element type, so the compiler doesn't notice a DOS list placed in the
// Windows braces. It would register addresses from the wrong layout. The suffix of each list has
// to match the release of the braces it stands in.
const SubsystemFunctions front_end_handlers_frame_table{
    "front_end_handlers (menu frame)",
    {menu_frame_functions<Dos>, menu_frame_functions_dos},
    {menu_frame_functions<Win>, menu_frame_functions_win},
};


// Sound menu: the music switch, the volume hand-over with its cue sound, and
// the handlers of the On/Off pairs, volume arrows and volume sliders.
template <class L>
static constexpr recomp::FunctionEntry sound_handler_functions[] = {
    {L::apply_music_choice.address, &apply_music_choice<L>},
    {L::apply_volume_steps.address, &apply_volume_steps<L>},
    {L::play_menu_cue_sound.address, &play_menu_cue_sound<L>},
    {L::music_on_handler.address, &music_on_handler<L>},
    {L::music_off_handler.address, &music_off_handler<L>},
    {L::effects_on_handler.address, &effects_on_handler<L>},
    {L::effects_off_handler.address, &effects_off_handler<L>},
    {L::music_volume_down_handler.address, &music_volume_down_handler<L>},
    {L::music_volume_up_handler.address, &music_volume_up_handler<L>},
    {L::effects_volume_down_handler.address, &effects_volume_down_handler<L>},
    {L::effects_volume_up_handler.address, &effects_volume_up_handler<L>},
    {L::music_volume_slider_handler.address, &music_volume_slider_handler<L>},
    {L::effects_volume_slider_handler.address, &effects_volume_slider_handler<L>},
};
// On and Off are two routines with an address each, so a new choice row needs one entry for every
// button and not one for the row. Both take their address from Win, as the shared list can hold
// only names that both layouts have.
static constexpr recomp::FunctionEntry sound_handler_functions_win[] = {
    {Win::random_sounds_on_handler.address, &random_sounds_on_handler},
    {Win::random_sounds_off_handler.address, &random_sounds_off_handler},
};

// DOS registers the 13 shared routines, Windows the same 13 translated for its own layout and the
// two random sound handlers, 15 in all.
const SubsystemFunctions front_end_handlers_sound_table{
    "front_end_handlers (sound menu)",
    {sound_handler_functions<Dos>},
    {sound_handler_functions<Win>, sound_handler_functions_win},
};

// The slot list's handlers: scroll arrows, cursor steps, scroll bars and line
// clicks; the typing of a slot's description and its cursor.
template <class L>
static constexpr recomp::FunctionEntry slot_list_handler_functions[] = {
    {L::slot_scroll_up_handler.address, &slot_scroll_up_handler<L>},
    {L::slot_scroll_down_handler.address, &slot_scroll_down_handler<L>},
    {L::slot_cursor_up_one.address, &slot_cursor_up_one<L>},
    {L::slot_cursor_down_one.address, &slot_cursor_down_one<L>},
    {L::slot_row_edit_handler.address, &slot_row_edit_handler<L>},
    {L::list_scroll_up_handler.address, &list_scroll_up_handler<L>},
    {L::list_scroll_down_handler.address, &list_scroll_down_handler<L>},
    {L::slot_scrollbar_handler.address, &slot_scrollbar_handler<L>},
    {L::slot_row_click_handler.address, &slot_row_click_handler<L>},
    {L::list_row_click_handler.address, &list_row_click_handler<L>},
    {L::list_scrollbar_handler.address, &list_scrollbar_handler<L>},
    {L::start_description_entry_handler.address, &start_description_entry_handler<L>},
    {L::edit_slot_description_key.address, &edit_slot_description_key<L>},
    {L::draw_text_cursor.address, &draw_text_cursor<L>},
};
// Unlike the shared `slot_scrollbar_handler`, this one moves the cursor as well as the first shown
// row, and counts three pixels a row from y 90 instead of four from y 91. With the menu origin at
// 0 and the pointer at y 114 it selects slot (114 - 90) / 3 = 8 and limits the first row to 6; the
// shared handler would set the first row to (114 - 91) / 4 = 5 and leave the cursor alone.
static constexpr recomp::FunctionEntry slot_list_handler_functions_dos[] = {
    {Dos::slot_bar_select_handler.address, &slot_bar_select_handler},
};

// Both families of pointer handlers are registered for both releases, and all handlers have the
// same function type, so an address paired with the wrong family still compiles. The families
// treat the menu origin in opposite ways. With origin y 20 and the pointer at y 140,
// `slot_row_click_handler` finds line (140 - 20 - 82) / 13 = 2 below the first shown row,
// `list_row_click_handler` line (140 + 20 - 106) / 13 = 4.
const SubsystemFunctions front_end_handlers_slot_list_table{
    "front_end_handlers (slot list handlers, description typing)",
    {slot_list_handler_functions<Dos>, slot_list_handler_functions_dos},
    {slot_list_handler_functions<Win>},
};

// Display settings and hot-spot shifting: the palette reload, the detail
// and brightness sliders, the DOS resolution row, the DOS moves of the
// hot-spot lists by the menu origin and the slot screen's language buttons.
template <class L>
static constexpr recomp::FunctionEntry display_setting_functions[] = {
    {L::reload_palette_and_fade_in.address, &reload_palette_and_fade_in<L>},
    {L::brightness_slider_handler.address, &brightness_slider_handler<L>},
    {L::detail_slider_handler.address, &detail_slider_handler<L>},
};
// The rows don't form strict pairs: `shift_sound_menu_hotspots` has no unshift routine beside it,
// so code that walks or extends this list can't assume one for every shift. The slot screen's
// buttons use choose and restore instead of shift and unshift.
static constexpr recomp::FunctionEntry display_setting_functions_dos[] = {
    {Dos::high_resolution_on_handler.address, &high_resolution_on_handler},
    {Dos::high_resolution_off_handler.address, &high_resolution_off_handler},
    {Dos::shift_menu_hotspots.address, &shift_menu_hotspots},
    {Dos::unshift_menu_hotspots.address, &unshift_menu_hotspots},
    {Dos::shift_main_menu_hotspots.address, &shift_main_menu_hotspots},
    {Dos::unshift_main_menu_hotspots.address, &unshift_main_menu_hotspots},
    {Dos::shift_load_menu_hotspots.address, &shift_load_menu_hotspots},
    {Dos::unshift_load_menu_hotspots.address, &unshift_load_menu_hotspots},
    {Dos::shift_save_menu_hotspots.address, &shift_save_menu_hotspots},
    {Dos::unshift_save_menu_hotspots.address, &unshift_save_menu_hotspots},
    {Dos::shift_sound_menu_hotspots.address, &shift_sound_menu_hotspots},
    {Dos::shift_options_hotspots.address, &shift_options_hotspots},
    {Dos::unshift_options_hotspots.address, &unshift_options_hotspots},
    {Dos::shift_confirm_box_hotspots.address, &shift_confirm_box_hotspots},
    {Dos::unshift_confirm_box_hotspots.address, &unshift_confirm_box_hotspots},
    {Dos::shift_session_slot_screen_hotspots.address, &shift_session_slot_screen_hotspots},
    {Dos::unshift_session_slot_screen_hotspots.address, &unshift_session_slot_screen_hotspots},
    {Dos::choose_slot_screen_buttons.address, &choose_slot_screen_buttons},
    {Dos::restore_slot_screen_buttons.address, &restore_slot_screen_buttons},
};

// Windows takes just the three shared routines, while DOS adds 19 of its own to them.
const SubsystemFunctions front_end_handlers_display_table{
    "front_end_handlers (display settings, hot-spot shifting)",
    {display_setting_functions<Dos>, display_setting_functions_dos},
    {display_setting_functions<Win>},
};

// The slot list: its drawing and cursor moves, the description field and
// the load question box.
template <class L>
static constexpr recomp::FunctionEntry slot_drawing_functions[] = {
    {L::draw_save_slot_list.address, &draw_save_slot_list<L>},
    {L::slot_cursor_up.address, &slot_cursor_up<L>},
    {L::slot_cursor_down.address, &slot_cursor_down<L>},
    {L::draw_menu_item_text.address, &draw_menu_item_text<L>},
    {L::confirm_load_slot.address, &confirm_load_slot<L>},
    {L::draw_load_prompt.address, &draw_load_prompt<L>},
};
// Several names here are close to those of the slot list handlers but belong to other routines.
// `scroll_slot_list_up` isn't `slot_scroll_up_handler`, which sets the arrow's countdown to 10 and
// lowers the first shown row, and `list_cursor_up` isn't `slot_cursor_up_one`. A mixed-up row
// compiles, as the signatures are equal, so address and function should be checked by name.
static constexpr recomp::FunctionEntry slot_drawing_functions_dos[] = {
    {Dos::list_cursor_up.address, &list_cursor_up},
    {Dos::list_cursor_down.address, &list_cursor_down},
    {Dos::scroll_slot_list_up.address, &scroll_slot_list_up},
    {Dos::scroll_slot_list_down.address, &scroll_slot_list_down},
    {Dos::scroll_level_list_down.address, &scroll_level_list_down},
    {Dos::restore_list_cursor_after_up.address, &restore_list_cursor_after_up},
    {Dos::restore_list_cursor_after_slot_bar.address, &restore_list_cursor_after_slot_bar},
    {Dos::restore_list_cursor_after_level_bar.address, &restore_list_cursor_after_level_bar},
    {Dos::restore_main_menu_hotspots.address, &restore_main_menu_hotspots},
};

// `draw_save_slot_list` works from bytes that the slot list handlers write: the selected slot, the
// first shown row and the arrow countdowns. It draws four lines from the first row without
// checking the end of the list, and relies on the handlers to stop at 6, where the lines are slots
// 6 to 9, numbered 7 to 10, and the thumb lies at y 94 + 4 * 6 = 118 before the origin is added.
// An arrow press of 10 shows the pressed picture for ten drawings.
const SubsystemFunctions front_end_handlers_slot_drawing_table{
    "front_end_handlers (slot list drawing)",
    {slot_drawing_functions<Dos>, slot_drawing_functions_dos},
    {slot_drawing_functions<Win>},
};

}  // namespace kolv
