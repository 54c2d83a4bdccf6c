// The link set-up screen's rows and its reply button.
//
// The screen shows four rows: 0 the kind of link, 1 the map, 2 the number
// of linked players, 3 a typed text. A row's look (`link_row_states`) is 1
// while the pointer is over it and 2 or 3 for a frame after its forward or
// back arrow; the screen puts the looks back to idle after each frame in
// which a hover handler ran. While the link is up only the map row lights,
// and only on the machine of side 0; while a text field takes the keys no
// row lights at all.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u8 row_look_idle = 0, row_look_pointed_at = 1, row_look_forward = 2, row_look_back = 3;
inline constexpr u8 empty_map_entry = 255;
// The Windows map walk gives up after this many tries (the choice runs over
// 64 values there) and keeps the choice it started from.
inline constexpr u32 win_map_walk_tries = 64;

// Puts the four looks back to idle when a hover handler ran this frame,
// and lowers `hotspot_hit_flag` in every case (DOS only).
void clear_link_row_states(CpuState& c);
// Hover over row 0..3: that row pointed at, the others idle.
template <class L>
void hover_link_row_0(CpuState& c);
template <class L>
void hover_link_row_1(CpuState& c);
template <class L>
void hover_link_row_2(CpuState& c);
template <class L>
void hover_link_row_3(CpuState& c);
// The arrows of row 2: the player count steps through 2, 3 and 4, then the
// map choice moves back to an entry that is not empty for that count.
template <class L>
void select_previous_link_player_count(CpuState& c);
template <class L>
void select_next_link_player_count(CpuState& c);

// The reply button's press: only while the link is up and no text field
// takes the keys, and not while a press is still counting. Raises the link
// request, shows the reply text and plays its pair. The DOS copy is an
// entry of the session code, which runs this function there.
template <class L>
void press_reply_button(CpuState& c);
// Put one fixed link text on the message line (DOS only).
void show_link_text_1(CpuState& c);
void show_link_text_2(CpuState& c);

}  // namespace kolv
