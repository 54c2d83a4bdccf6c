// The translated routines of the front-end screens and the link set-up, by
// release.
#include "front_end_screens/link_rows.h"
#include "front_end_screens/picture_loader.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"
#include "front_end_screens/text_entry.h"
#include "function_tables.h"

namespace kolv {

// The picture loader, the hexadecimal number text, the set-up screens'
// frame stepping and the stereo pairs.
template <class L>
static constexpr recomp::FunctionEntry screen_loop_functions[] = {
    {L::load_lbm_picture.address, &load_lbm_picture<L>},
    {L::format_hex_16_a_to_f.address, &format_hex_16_a_to_f<L>},
    {L::play_stereo_pair_25_26.address, &play_stereo_pair_25_26<L>},
    {L::play_stereo_pair_33_34.address, &play_stereo_pair_33_34<L>},
    {L::play_stereo_pair_59_60.address, &play_stereo_pair_59_60<L>},
    {L::play_stereo_pair_35_36.address, &play_stereo_pair_35_36<L>},
};
static constexpr recomp::FunctionEntry screen_loop_functions_dos[] = {
    {Dos::advance_press_counters.address, &advance_press_counters},
    {Dos::advance_blink_counter.address, &advance_blink_counter},
    {Dos::draw_accept_button.address, &draw_accept_button},
    {Dos::play_stereo_pair_21_22.address, &play_stereo_pair_21_22},
};

const SubsystemFunctions front_end_screens_loop_table{
    "front_end_screens (picture loader, screen loop, stereo pairs)",
    {screen_loop_functions<Dos>, screen_loop_functions_dos},
    {screen_loop_functions<Win>},
};

// The link set-up rows and player count, the reply button and the text
// fields. The DOS reply button's press is an entry of the session code,
// which registers it.
template <class L>
static constexpr recomp::FunctionEntry link_rows_functions[] = {
    {L::hover_link_row_0.address, &hover_link_row_0<L>},
    {L::hover_link_row_1.address, &hover_link_row_1<L>},
    {L::hover_link_row_2.address, &hover_link_row_2<L>},
    {L::hover_link_row_3.address, &hover_link_row_3<L>},
    {L::select_previous_link_player_count.address, &select_previous_link_player_count<L>},
    {L::select_next_link_player_count.address, &select_next_link_player_count<L>},
    {L::begin_telephone_number_entry.address, &begin_telephone_number_entry<L>},
    {L::begin_link_text_entry.address, &begin_link_text_entry<L>},
    {L::begin_modem_text_1_entry.address, &begin_modem_text_1_entry<L>},
    {L::begin_modem_text_2_entry.address, &begin_modem_text_2_entry<L>},
    {L::begin_modem_text_3_entry.address, &begin_modem_text_3_entry<L>},
    {L::hover_modem_text_1.address, &hover_modem_text_1<L>},
    {L::hover_modem_text_2.address, &hover_modem_text_2<L>},
    {L::hover_modem_text_3.address, &hover_modem_text_3<L>},
    {L::hover_modem_text_4.address, &hover_modem_text_4<L>},
};
static constexpr recomp::FunctionEntry link_rows_functions_dos[] = {
    {Dos::clear_link_row_states.address, &clear_link_row_states},
    {Dos::show_link_text_1.address, &show_link_text_1},
    {Dos::show_link_text_2.address, &show_link_text_2},
    {Dos::edit_telephone_number_key.address, &edit_telephone_number_key},
    {Dos::edit_text_field_key.address, &edit_text_field_key},
    {Dos::is_extra_text_char.address, &is_extra_text_char},
};
static constexpr recomp::FunctionEntry link_rows_functions_win[] = {
    {Win::press_reply_button.address, &press_reply_button<Win>},
};

const SubsystemFunctions front_end_screens_link_rows_table{
    "front_end_screens (link set-up rows, reply button, text fields)",
    {link_rows_functions<Dos>, link_rows_functions_dos},
    {link_rows_functions<Win>, link_rows_functions_win},
};

}  // namespace kolv
