// The translated routines of the front-end screens and the link set-up, by
// release.
#include "front_end_screens/link_screen.h"
#include "front_end_screens/picture_loader.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"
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

// The link set-up screens: the buttons' handlers, the set-up screen's
// drawing, the link options screen and its controls. Every handler is
// reached through the screens' hot-spot lists only.
template <class L>
static constexpr recomp::FunctionEntry link_screen_functions[] = {
    {L::hover_accept_button.address, &hover_accept_button<L>},
    {L::press_link_accept_button.address, &press_link_accept_button<L>},
    {L::hover_cancel_button.address, &hover_cancel_button<L>},
    {L::press_link_cancel_button.address, &press_link_cancel_button<L>},
    {L::hover_link_settings_button.address, &hover_link_settings_button<L>},
    {L::press_link_settings_button.address, &press_link_settings_button<L>},
    {L::hover_connect_button.address, &hover_connect_button<L>},
    {L::press_connect_button.address, &press_connect_button<L>},
    {L::hover_reply_button.address, &hover_reply_button<L>},
    {L::hover_reply_button_unguarded.address, &hover_reply_button_unguarded<L>},
    {L::select_previous_link_number.address, &select_previous_link_number<L>},
    {L::select_next_link_number.address, &select_next_link_number<L>},
    {L::hover_link_number.address, &hover_link_number<L>},
};
static constexpr recomp::FunctionEntry link_screen_functions_dos[] = {
    {Dos::draw_panel_quadrants.address, &draw_panel_quadrants},
    {Dos::show_link_status_text.address, &show_link_status_text},
    {Dos::present_reply_panel.address, &present_reply_panel},
    {Dos::draw_reply_panel.address, &draw_reply_panel},
    {Dos::draw_link_setup_screen.address, &draw_link_setup_screen},
    {Dos::run_link_options_screen.address, &run_link_options_screen},
    {Dos::save_link_options.address, &save_link_options},
    {Dos::restore_link_options.address, &restore_link_options},
    {Dos::draw_link_options_screen.address, &draw_link_options_screen},
    {Dos::toggle_link_sub_choice.address, &toggle_link_sub_choice},
    {Dos::hover_link_sub_choice.address, &hover_link_sub_choice},
};

const SubsystemFunctions front_end_screens_link_screen_table{
    "front_end_screens (link set-up buttons, drawing, link options screen)",
    {link_screen_functions<Dos>, link_screen_functions_dos},
    {link_screen_functions<Win>},
};

}  // namespace kolv
