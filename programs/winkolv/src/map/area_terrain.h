// The terrain of the map areas' spans and the cut of their route zones.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The one-code cell setters: EBX = a layer-2 cell; bit 7 kept.
template <class L, u8 code>
void set_cell_terrain(CpuState& c);
template <class L>
void lay_destroyed_area_terrain(CpuState& c);
template <class L>
void lay_area_terrain(CpuState& c);
template <class L>
void cut_area_route_rectangle(CpuState& c);
template <class L>
void set_up_area_strength(CpuState& c);
template <class L>
void spawn_area_debris_effect(CpuState& c);
void spawn_area_centre_sprites(CpuState& c);
template <class L>
void damage_area_at_cell(CpuState& c);
template <class L>
void start_area_rebuild(CpuState& c);
template <class L>
void reset_ai_area_list(CpuState& c);
template <class L>
void free_side_3_regions(CpuState& c);
template <class L>
void spawn_area_effects_vertical(CpuState& c);
template <class L>
void spawn_area_effects_horizontal(CpuState& c);

}  // namespace kolv
