// The translated routines of the front-end screens and the link set-up, by
// release.
#include "core_services/empty_routine.h"
#include "front_end_screens/game_start.h"
#include "front_end_screens/link_wait.h"
#include "front_end_screens/options_screen.h"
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

// Game start: the side start records and slot variants, the placement
// sides, the half-size terrain map; the link wait's cancel button and the
// empty hot-spot routines; the options panel.
template <class L>
static constexpr recomp::FunctionEntry game_start_functions[] = {
    {L::apply_placement_side.address, &apply_placement_side<L>},
    {L::build_half_size_terrain_map.address, &build_half_size_terrain_map<L>},
    {L::cancel_link_wait.address, &cancel_link_wait<L>},
    {L::empty_handler_a.address, &empty_routine<L::empty_handler_a>},
    {L::hover_options_row1.address, &hover_options_row1<L>},
    {L::choose_high_resolution.address, &choose_high_resolution<L>},
    {L::choose_low_resolution.address, &choose_low_resolution<L>},
    {L::hover_options_row2.address, &hover_options_row2<L>},
    {L::set_option_switch_on.address, &set_option_switch_on<L>},
    {L::set_option_switch_off.address, &set_option_switch_off<L>},
    {L::hover_options_row3.address, &hover_options_row3<L>},
    {L::set_brightness_from_pointer.address, &set_brightness_from_pointer<L>},
    {L::offset_options_hotspots.address, &offset_options_hotspots<L>},
};
static constexpr recomp::FunctionEntry game_start_functions_dos[] = {
    {Dos::empty_handler_b.address, &empty_routine<Dos::empty_handler_b>},
    {Dos::reapply_brightness.address, &reapply_brightness},
    {Dos::apply_resolution_choice.address, &apply_resolution_choice},
    {Dos::draw_options_screen.address, &draw_options_screen},
};
static constexpr recomp::FunctionEntry game_start_functions_win[] = {
    {Win::init_side_state.address, &init_side_state},
    {Win::init_side_state_side_loop.address, &init_side_state_side_loop},
    {Win::build_half_size_terrain_map_inside_frame.address, &build_half_size_terrain_map_inside_frame},
};

const SubsystemFunctions front_end_screens_game_start_table{
    "front_end_screens (game start, link wait cancel, options panel)",
    {game_start_functions<Dos>, game_start_functions_dos},
    {game_start_functions<Win>, game_start_functions_win},
};

}  // namespace kolv
