// The link set-up screen's fields (link type, number of players, map and the
// text field), the texts with which the machines agree on each set-up step,
// and the arrows of the link type and map rows.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Room of the link text fields: 19 characters and the zero byte.
inline constexpr u32 link_text_capacity = 20;
// A map list entry without a map.
inline constexpr u8 no_link_map = 255;

// Copies a zero-terminated text of at most `capacity` - 1 characters from
// `source` to `destination` up to and including its zero byte; a longer text
// is cut there and ended with a zero byte. Leaves ESI and EDI after the
// copied bytes and AL at the last byte written (0).
void copy_link_text(CpuState& c, u32 source, u32 destination, u32 capacity);

// DOS release only: the screen's working copies of the link settings.
void load_link_setup_fields(CpuState& c);
void store_link_setup_fields(CpuState& c);
// The level byte of the chosen map; the Windows release only returns there.
void select_link_map(CpuState& c);

// Sends a zero-terminated text and its zero byte over the serial link.
void send_link_setup_text(CpuState& c);
template <class L>
void find_text_from_peers(CpuState& c);
template <class L>
void take_text_from_peers(CpuState& c);
template <class L>
void erase_ring_text(CpuState& c);

template <class L>
void update_link_mode(CpuState& c);
template <class L>
void select_previous_link_type(CpuState& c);
template <class L>
void select_next_link_type(CpuState& c);
template <class L>
void select_previous_link_map(CpuState& c);
template <class L>
void select_next_link_map(CpuState& c);

}  // namespace kolv
