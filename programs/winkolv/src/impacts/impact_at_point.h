// An impact at a map point: its sound, the hits at the point, the terrain's
// reaction, and then a repair or an impact mark with its sprays.
#pragma once

#include "layout/layout.h"

namespace kolv {

// AX = x, BX = y (map pixels, signed), DL = strength, EBP = the source
// record; the impact control flags steer it.
template <class L> void apply_impact_at_point(CpuState& c);
// Three wreck-debris effects of the level's world around AX, BX.
template <class L> void spawn_wreck_debris(CpuState& c);

// Shots (and the other sources) as the impact reads them.
namespace ImpactSource {
inline constexpr u32 side = 30;     // bits 0-1
inline constexpr u32 shooter = 32;  // 0-based object index
inline constexpr u32 kind = 33;     // bit 6: a repair shot
}  // namespace ImpactSource

// The fields of an impact mark.
namespace ImpactMark {
inline constexpr u32 x = 0, y = 2, frame = 4, strength = 5, side = 6, shooter = 7, flags = 8;
// Bit 0: a spray mark, drawn from the level's image sets with frame counts
// of their own; bit 1: a short mark of a repair shot; bit 2: counts down.
inline constexpr u8 count_down_kind = 4, short_kind = 2, spray_kind = 1;
}  // namespace ImpactMark

}  // namespace kolv
