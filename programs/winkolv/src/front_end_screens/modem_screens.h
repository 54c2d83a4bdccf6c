// The DOS release's modem screens: the modem set-up screen (speed, COM
// port, IRQ, port address, answer mode and telephone number, with a more
// button) and the modem strings screen it opens (the four texts the serial
// driver sends to the modem). Both run the front end's set-up screen
// procedure (screen_loop.h) with key handling of their own: while a text
// field takes the keys, q, Q and Esc go to the field's editor.
#pragma once

#include "layout/layout.h"

namespace kolv {

void run_modem_setup_screen(CpuState& c);
void save_modem_settings(CpuState& c);
void restore_modem_settings(CpuState& c);
void draw_modem_setup_screen(CpuState& c);

void run_modem_strings_screen(CpuState& c);
void save_modem_strings(CpuState& c);
void restore_modem_strings(CpuState& c);
void draw_modem_strings_screen(CpuState& c);
void clear_modem_strings_states(CpuState& c);

// The snapshot of the modem set-up screen: offsets of its bytes.
namespace modem_snapshot {
inline constexpr u32 speed_index = 0, com_port = 1, irq = 2, answer_mode = 3, telephone_number = 4;
inline constexpr u32 telephone_number_bytes = 21;
}  // namespace modem_snapshot

inline constexpr u32 modem_text_1_bytes = 35, modem_text_2_bytes = 16, modem_text_3_bytes = 16;
inline constexpr u8 no_key_char = 255;

}  // namespace kolv
