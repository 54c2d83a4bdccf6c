// The slot list's handlers: the scroll arrows, the cursor steps of the up
// and down keys, the scroll bars and the clicks on the list's lines.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void slot_scroll_up_handler(CpuState& c);
template <class L>
void slot_scroll_down_handler(CpuState& c);
template <class L>
void slot_cursor_up_one(CpuState& c);
template <class L>
void slot_cursor_down_one(CpuState& c);
void slot_bar_select_handler(CpuState& c);
template <class L>
void slot_row_edit_handler(CpuState& c);
template <class L>
void list_scroll_up_handler(CpuState& c);
template <class L>
void list_scroll_down_handler(CpuState& c);

template <class L>
void slot_scrollbar_handler(CpuState& c);
template <class L>
void slot_row_click_handler(CpuState& c);
template <class L>
void list_row_click_handler(CpuState& c);
template <class L>
void list_scrollbar_handler(CpuState& c);
template <class L>
void start_description_entry_handler(CpuState& c);

}  // namespace kolv
