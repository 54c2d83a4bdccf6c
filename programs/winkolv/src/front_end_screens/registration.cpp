// The translated routines of the front-end screens and the link set-up, by
// release.
#include "front_end_screens/local_side.h"
#include "front_end_screens/modem_screens.h"
#include "front_end_screens/network_link.h"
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

// The local side and first view, the Windows network link glue and the DOS
// modem screens.
template <class L>
static constexpr recomp::FunctionEntry modem_handshake_functions[] = {
    {L::set_local_side_from_link_slot.address, &set_local_side_from_link_slot<L>},
    {L::place_camera_at_start_point.address, &place_camera_at_start_point<L>},
};
static constexpr recomp::FunctionEntry modem_handshake_functions_dos[] = {
    {Dos::run_modem_strings_screen.address, &run_modem_strings_screen},
    {Dos::save_modem_strings.address, &save_modem_strings},
    {Dos::restore_modem_strings.address, &restore_modem_strings},
    {Dos::draw_modem_strings_screen.address, &draw_modem_strings_screen},
    {Dos::clear_modem_strings_states.address, &clear_modem_strings_states},
    {Dos::run_modem_setup_screen.address, &run_modem_setup_screen},
    {Dos::save_modem_settings.address, &save_modem_settings},
    {Dos::restore_modem_settings.address, &restore_modem_settings},
    {Dos::draw_modem_setup_screen.address, &draw_modem_setup_screen},
};
static constexpr recomp::FunctionEntry modem_handshake_functions_win[] = {
    {Win::send_network_link_bytes.address, &send_network_link_bytes},
    {Win::start_network_link_game.address, &start_network_link_game},
    {Win::shorten_link_names.address, &shorten_link_names},
    {Win::get_link_slot_index.address, &get_link_slot_index},
    {Win::drop_link_slot.address, &drop_link_slot},
};

const SubsystemFunctions front_end_screens_modem_handshake_table{
    "front_end_screens (local side, network link glue, modem screens)",
    {modem_handshake_functions<Dos>, modem_handshake_functions_dos},
    {modem_handshake_functions<Win>, modem_handshake_functions_win},
};

}  // namespace kolv
