// The translated routines of the front-end screens and the link set-up, by
// release.
#include "front_end_screens/picture_loader.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/serial_port.h"
#include "front_end_screens/stereo_pairs.h"
#include "core_services/empty_routine.h"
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

// The serial link's set-up: the setting buttons' looks, the COM port choice,
// the arrows and the serial port screen.
template <class L>
static constexpr recomp::FunctionEntry serial_port_functions[] = {
    {L::hover_link_button_0.address, &hover_link_button_0<L>},
    {L::hover_link_button_1.address, &hover_link_button_1<L>},
    {L::hover_link_button_3.address, &hover_link_button_3<L>},
    {L::hover_link_button_2.address, &hover_link_button_2<L>},
    {L::hover_link_button_5.address, &hover_link_button_5<L>},
    {L::hover_link_button_4.address, &hover_link_button_4<L>},
    {L::hover_more_button.address, &hover_more_button<L>},
    {L::press_more_button.address, &press_more_button<L>},
    {L::select_next_com_port.address, &select_next_com_port<L>},
    {L::select_previous_com_port.address, &select_previous_com_port<L>},
    {L::select_next_com_port_irq.address, &select_next_com_port_irq<L>},
    {L::select_previous_com_port_irq.address, &select_previous_com_port_irq<L>},
    {L::select_next_port_address.address, &select_next_port_address<L>},
    {L::select_previous_port_address.address, &select_previous_port_address<L>},
    {L::decrease_serial_speed_index.address, &decrease_serial_speed_index<L>},
    {L::increase_serial_speed_index.address, &increase_serial_speed_index<L>},
    {L::toggle_modem_answer_mode_back.address, &toggle_modem_answer_mode_back<L>},
    {L::toggle_modem_answer_mode_forward.address, &toggle_modem_answer_mode_forward<L>},
    {L::draw_serial_port_screen.address, &draw_serial_port_screen<L>},
};
static constexpr recomp::FunctionEntry serial_port_functions_dos[] = {
    {Dos::clear_link_button_states.address, &clear_link_button_states},
    {Dos::hover_modem_extra_button.address, &hover_modem_extra_button},
    {Dos::test_com_port.address, &test_com_port},
    {Dos::apply_com_port.address, &apply_com_port},
    {Dos::run_serial_port_screen.address, &run_serial_port_screen},
    {Dos::save_serial_port_settings.address, &save_serial_port_settings},
    {Dos::restore_serial_port_settings.address, &restore_serial_port_settings},
};
// The Windows release returns at once in the places of the port test and
// the port hand-over.
static constexpr recomp::FunctionEntry serial_port_functions_win[] = {
    {Win::test_com_port.address, &empty_routine<Win::test_com_port>},
    {Win::apply_com_port.address, &empty_routine<Win::apply_com_port>},
};

const SubsystemFunctions front_end_screens_serial_port_table{
    "front_end_screens (serial link set-up)",
    {serial_port_functions<Dos>, serial_port_functions_dos},
    {serial_port_functions<Win>, serial_port_functions_win},
};

}  // namespace kolv
