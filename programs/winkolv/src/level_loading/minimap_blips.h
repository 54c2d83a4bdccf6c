// The list of dots the minimap shows: the local side's visible objects, and
// other sides' objects within the range of the local side's coverage
// structures.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 MINIMAP_BLIP_SIZE = 6;

namespace MinimapBlip {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 colour = 4;
inline constexpr u32 kind = 5;  // the object's kind, or `blocking_blip_kind`
}  // namespace MinimapBlip

inline constexpr u8 blocking_blip_kind = 254;  // an object of another kind than 4 in mode 2

template <class L> void build_minimap_blips(CpuState& c);
template <class L> void add_blips_in_range(CpuState& c);
template <class L> void add_own_side_blips(CpuState& c);

}  // namespace kolv
