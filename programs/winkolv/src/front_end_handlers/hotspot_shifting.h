// The DOS release's moves of the menus' hot-spot rectangles by the menu
// origin, and the session slot screen's two buttons chosen by language.
#pragma once

#include "layout/layout.h"

namespace kolv {

void shift_menu_hotspots(CpuState& c);
void unshift_menu_hotspots(CpuState& c);
void shift_main_menu_hotspots(CpuState& c);
void unshift_main_menu_hotspots(CpuState& c);
void shift_load_menu_hotspots(CpuState& c);
void unshift_load_menu_hotspots(CpuState& c);
void shift_save_menu_hotspots(CpuState& c);
void unshift_save_menu_hotspots(CpuState& c);
void shift_sound_menu_hotspots(CpuState& c);
void shift_options_hotspots(CpuState& c);
void unshift_options_hotspots(CpuState& c);
void shift_confirm_box_hotspots(CpuState& c);
void unshift_confirm_box_hotspots(CpuState& c);
void shift_session_slot_screen_hotspots(CpuState& c);
void unshift_session_slot_screen_hotspots(CpuState& c);

void choose_slot_screen_buttons(CpuState& c);
void restore_slot_screen_buttons(CpuState& c);

}  // namespace kolv
