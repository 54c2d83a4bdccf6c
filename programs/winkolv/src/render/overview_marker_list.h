// The overview's list of region marker positions: the overview offset of
// each distinct marker position, with the marker found there beside it.
#pragma once

#include "layout/layout.h"

namespace kolv {

constexpr u32 marker_list_slots = 65;
constexpr u32 marker_list_end = 0xFFFFFFFF;
// The marker addresses follow the positions.
constexpr u32 marker_list_addresses = 4 * marker_list_slots;

template <class L> void lookup_entry_rectangles(CpuState& c);

}  // namespace kolv
