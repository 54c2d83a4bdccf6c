// Crater tiles: an impact on bare ground (or ground of code 7) shows a
// crater tile, and four small craters in a square merge into one block.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u8 TERRAIN_RUBBLE = 22;

// Entries of one routine, EDI = the layer-2 cell; all registers kept.
template <class L> void crater_tile_to_rubble(CpuState& c);
template <class L> void crater_terrain7_tile(CpuState& c);
// Tests of the cell at EDI against the crater tile words (CF = 1: one of them).
template <class L> void is_crater_tile_16(CpuState& c);
template <class L> void is_class2_crater_tile(CpuState& c);
template <class L> void is_mergeable_crater_tile(CpuState& c);
// ESI = the cell just cratered, DL = its class.
template <class L> void merge_crater_block(CpuState& c);
// EDI = the top-left cell of a 2 x 2 block, the class in impact_strength.
template <class L> void write_crater_block(CpuState& c);
// ESI = a byte list ended by 255, BL = the byte: CF = 0 when found.
void find_byte_in_list(CpuState& c);  // DOS only

}  // namespace kolv
