// The Windows release's menu over the running game, its confirmation
// window, and the test of the pointer over the in-game panels.
#pragma once

#include "layout/layout.h"

namespace kolv {

void test_pointer_over_panels(CpuState& c);
void stored_pointer_over_game_menu(CpuState& c);
void stored_pointer_over_confirmation_window(CpuState& c);
void run_confirmation_window(CpuState& c);
void draw_two_texts(CpuState& c);
void draw_confirmation_frame(CpuState& c);
void open_game_menu(CpuState& c);
void show_game_menu_main_page(CpuState& c);
void show_game_menu_confirm_page(CpuState& c);
void show_game_menu_load_page(CpuState& c);
void show_game_menu_save_page(CpuState& c);
void show_game_menu_sound_page(CpuState& c);
void show_game_menu_settings_page(CpuState& c);
void apply_sound_page(CpuState& c);
void run_game_menu(CpuState& c);
void draw_game_menu_main_page(CpuState& c);
void run_game_menu_sound_page(CpuState& c);
void run_game_menu_settings_page(CpuState& c);
void draw_game_menu_confirm_page(CpuState& c);

}  // namespace kolv
