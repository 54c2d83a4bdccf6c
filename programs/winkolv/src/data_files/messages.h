// The screen messages of linked play, the message area and the player-button
// row.
#pragma once

#include "layout/layout.h"

namespace kolv {

// 12 bytes of header, 59 characters and a zero make 72, leaving one byte over. Text addresses and
// slot indices are computed from this size.
inline constexpr u32 message_record_size = 73;
inline constexpr u32 message_text_limit = 59;
// Counted down by draw_message_area, one per call.
inline constexpr u32 message_display_calls = 170;

template <class L> void clear_screen_messages(CpuState& c);
// Returns the slot in EDI; carry set means that all five are in use.
template <class L> void find_free_message_slot(CpuState& c);
template <class L> void scroll_screen_messages(CpuState& c);
template <class L> void add_screen_message(CpuState& c);
template <class L> void count_screen_messages(CpuState& c);
// Both stepping functions first show a hidden message again before they move on.
template <class L> void show_previous_message(CpuState& c);
template <class L> void show_next_message(CpuState& c);

template <class L> void draw_message_area(CpuState& c);
template <class L> void draw_message_line(CpuState& c);
void draw_player_label(CpuState& c);  // Windows only
template <class L> void handle_message_area_click(CpuState& c);

void handle_player_button_click_dos(CpuState& c);
void handle_player_button_click_win(CpuState& c);
void handle_player_button_click_for_recipient(CpuState& c);  // Windows only
template <class L> void draw_player_button_labels(CpuState& c);
template <class L> void draw_player_panel_button(CpuState& c);

}  // namespace kolv
