// The serial link's set-up: the looks of its setting buttons, the port
// choice with its UART test, the arrows of the port, its interrupt line, its
// address, the line speed and the modem answer mode, and the DOS release's
// serial port screen.
//
// A setting button's look byte: 0 idle, 1 the pointer is over it, 2 its
// forward arrow was pressed, 3 its back arrow. The hot-spot handlers do
// nothing while a text field takes the keys.
#pragma once

#include "layout/layout.h"

namespace kolv {

namespace link_button {
enum : u32 { speed = 0, com_port = 1, interrupt_line = 2, port_address = 3, answer_mode = 4, telephone = 5, count = 6 };
}  // namespace link_button

inline constexpr u8 look_pointed = 1, look_forward = 2, look_back = 3;
inline constexpr u16 no_com_port = 0xFFFF;
inline constexpr u8 uart_absent = 0xFF, irq_line_claimed = 255;
inline constexpr u32 irq_lines = 16;
// The effects of the arrows' stereo pair.
inline constexpr u32 arrow_sound_left = 31, arrow_sound_right = 32;

// Look and press handlers of the setting buttons and the modem screen's
// strings button.
template <class L>
void hover_link_button_0(CpuState& c);
template <class L>
void hover_link_button_1(CpuState& c);
template <class L>
void hover_link_button_2(CpuState& c);
template <class L>
void hover_link_button_3(CpuState& c);
template <class L>
void hover_link_button_4(CpuState& c);
template <class L>
void hover_link_button_5(CpuState& c);
template <class L>
void hover_more_button(CpuState& c);
template <class L>
void press_more_button(CpuState& c);
// DOS only: the six looks back to idle while the hot-spot hit flag is up.
void clear_link_button_states(CpuState& c);
void hover_modem_extra_button(CpuState& c);

// The COM port arrows: on to the next (previous) port that passes the test,
// four steps at most, then the port is applied.
template <class L>
void select_next_com_port(CpuState& c);
template <class L>
void select_previous_com_port(CpuState& c);
// DOS only. ZF = 1 when the chosen port can't be used: no port, no UART
// answering the FIFO probe, or its interrupt line claimed. Every register
// kept.
void test_com_port(CpuState& c);
// DOS only: the chosen port's base to the serial driver and the interrupt
// block, then the UART report. Every register kept.
void apply_com_port(CpuState& c);

// The interrupt-line arrows: on to the next (previous) line that no device
// holds.
template <class L>
void select_next_com_port_irq(CpuState& c);
template <class L>
void select_previous_com_port_irq(CpuState& c);

// The port-address arrows (the Windows copies only mark the arrow), the
// speed arrows (6..11 round) and the modem answer mode arrows.
template <class L>
void select_next_port_address(CpuState& c);
template <class L>
void select_previous_port_address(CpuState& c);
template <class L>
void decrease_serial_speed_index(CpuState& c);
template <class L>
void increase_serial_speed_index(CpuState& c);
template <class L>
void toggle_modem_answer_mode_back(CpuState& c);
template <class L>
void toggle_modem_answer_mode_forward(CpuState& c);

// The serial port screen (DOS) and its snapshot.
void run_serial_port_screen(CpuState& c);
void save_serial_port_settings(CpuState& c);
void restore_serial_port_settings(CpuState& c);
// DOS: the whole drawing. The Windows copy is entered at the speed row's
// arrow with its image in CX and its x in AX.
template <class L>
void draw_serial_port_screen(CpuState& c);
template <>
void draw_serial_port_screen<Dos>(CpuState& c);
template <>
void draw_serial_port_screen<Win>(CpuState& c);

}  // namespace kolv
