// The translated routines of the front-end screens and the link set-up, by
// release.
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

}  // namespace kolv
