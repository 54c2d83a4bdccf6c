// The hot-spot handlers of the main menu's text buttons and of the options
// screens' choice rows.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void main_menu_button_0_handler(CpuState& c);
template <class L>
void main_menu_button_1_handler(CpuState& c);
template <class L>
void main_menu_button_2_handler(CpuState& c);
template <class L>
void main_menu_button_3_handler(CpuState& c);
template <class L>
void main_menu_button_4_handler(CpuState& c);
template <class L>
void scroll_speed_0_handler(CpuState& c);
template <class L>
void scroll_speed_1_handler(CpuState& c);
template <class L>
void scroll_speed_2_handler(CpuState& c);
template <class L>
void presentation_on_handler(CpuState& c);
template <class L>
void presentation_off_handler(CpuState& c);

// Windows release only: the further rows of its three option pages.
void extra_option_on_handler(CpuState& c);
void extra_option_off_handler(CpuState& c);
void mode_option_0_handler(CpuState& c);
void mode_option_1_handler(CpuState& c);
void mode_option_2_handler(CpuState& c);
void computer_player_option_0_handler(CpuState& c);
void computer_player_option_1_handler(CpuState& c);
void computer_player_option_2_handler(CpuState& c);
void pointer_option_first_handler(CpuState& c);
void pointer_option_second_handler(CpuState& c);
void pointer_sub_option_first_handler(CpuState& c);
void pointer_sub_option_second_handler(CpuState& c);
void next_page_handler(CpuState& c);

}  // namespace kolv
