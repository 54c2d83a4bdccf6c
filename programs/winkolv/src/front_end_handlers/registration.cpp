// The translated routines of the front end's hot-spot handlers, slot lists
// and hot-spot layouts, by release.
#include "front_end_handlers/menu_button_handlers.h"
#include "front_end_handlers/slot_list_texts.h"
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

const SubsystemFunctions front_end_handlers_slot_texts_table{
    "front_end_handlers (menu buttons, slot texts)",
    {menu_button_and_slot_text_functions<Dos>},
    {menu_button_and_slot_text_functions<Win>, menu_button_and_slot_text_windows_only},
};

}  // namespace kolv
