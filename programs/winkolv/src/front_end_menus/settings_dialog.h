// The Windows release's settings dialogs: the sound dialog and the three
// pages of the display settings dialog (display, play, pointer). The drawing
// routines draw one frame and step the buttons' press animations; the page
// routines install a page's hot-spot list, load its buttons from the
// settings and apply the choices when the dialog is accepted.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Drawing, once per frame of the dialog loops.
void draw_sound_settings_dialog(CpuState& c);
void draw_display_settings_dialog(CpuState& c);
void draw_play_settings_page(CpuState& c);
// The play page's third locked button from its picture on: CL = its state,
// AX, BX = its place in the panel; runs on to the end of the page.
void play_page_locked_third_button(CpuState& c);
void draw_pointer_settings_page(CpuState& c);

// The pages' hot-spot lists: installed as the active list, or swapped for
// the topmost list of the hot-spot stack.
void set_display_page_hotspots(CpuState& c);
void set_play_page_hotspots(CpuState& c);
void set_pointer_page_hotspots(CpuState& c);
void replace_with_display_page_hotspots(CpuState& c);
void replace_with_play_page_hotspots(CpuState& c);
void replace_with_pointer_page_hotspots(CpuState& c);

// Loading a page's buttons from the settings, and applying them back.
void load_display_page_state(CpuState& c);
void load_play_page_state(CpuState& c);
void load_pointer_page_state(CpuState& c);
void apply_display_page(CpuState& c);
void apply_play_page(CpuState& c);
void apply_pointer_page(CpuState& c);
void set_pointer_button_table(CpuState& c);

}  // namespace kolv
