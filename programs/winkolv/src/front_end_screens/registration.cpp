// The translated routines of the front-end screens and the link set-up, by
// release.
#include "core_services/empty_routine.h"
#include "front_end_screens/link_fields.h"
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

// Link set-up fields, link texts, link type and map rows.
template <class L>
static constexpr recomp::FunctionEntry link_fields_functions[] = {
    {L::find_text_from_peers.address, &find_text_from_peers<L>},
    {L::take_text_from_peers.address, &take_text_from_peers<L>},
    {L::erase_ring_text.address, &erase_ring_text<L>},
    {L::update_link_mode.address, &update_link_mode<L>},
    {L::select_previous_link_type.address, &select_previous_link_type<L>},
    {L::select_next_link_type.address, &select_next_link_type<L>},
    {L::select_previous_link_map.address, &select_previous_link_map<L>},
    {L::select_next_link_map.address, &select_next_link_map<L>},
};
static constexpr recomp::FunctionEntry link_fields_functions_dos[] = {
    {Dos::load_link_setup_fields.address, &load_link_setup_fields},
    {Dos::store_link_setup_fields.address, &store_link_setup_fields},
    {Dos::select_link_map.address, &select_link_map},
    {Dos::send_link_setup_text.address, &send_link_setup_text},
};
static constexpr recomp::FunctionEntry link_fields_functions_win[] = {
    {Win::select_link_map.address, &empty_routine<Win::select_link_map>},
};

const SubsystemFunctions front_end_screens_link_fields_table{
    "front_end_screens (link set-up fields, link texts, link type and map rows)",
    {link_fields_functions<Dos>, link_fields_functions_dos},
    {link_fields_functions<Win>, link_fields_functions_win},
};

}  // namespace kolv
