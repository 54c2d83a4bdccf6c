// What a shot leaves where it lands, and its smoke puff.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void place_impact_map_item(CpuState& c);
template <class L>
void create_impact_map_item(CpuState& c);
template <class L>
void mark_struck_structure_region(CpuState& c);
template <class L>
void apply_scattered_impact(CpuState& c);
template <class L>
void draw_shot_smoke_puff(CpuState& c);
// The DOS release only; nothing calls it.
void is_point_within_16(CpuState& c);

}  // namespace kolv
