// The save-slot list: the panel with its four lines, the cursor moves over
// the slots (and the DOS load screen's level rows), the description field,
// and the question asked before a slot's game is loaded.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void draw_save_slot_list(CpuState& c);

template <class L>
void slot_cursor_up(CpuState& c);
template <class L>
void slot_cursor_down(CpuState& c);
void list_cursor_up(CpuState& c);
void list_cursor_down(CpuState& c);
void scroll_slot_list_up(CpuState& c);
void scroll_slot_list_down(CpuState& c);
void scroll_level_list_down(CpuState& c);
void restore_list_cursor_after_up(CpuState& c);
void restore_list_cursor_after_slot_bar(CpuState& c);
void restore_list_cursor_after_level_bar(CpuState& c);

template <class L>
void draw_menu_item_text(CpuState& c);
template <class L>
void confirm_load_slot(CpuState& c);
template <class L>
void draw_load_prompt(CpuState& c);
void restore_main_menu_hotspots(CpuState& c);

}  // namespace kolv
