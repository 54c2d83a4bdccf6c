// Image surfaces: the game's planar images turned into off-screen surfaces
// in either display mode, in a colour set or as a silhouette; the tile
// blits; drawing images through the image-surface cache, colour-keyed or
// opaque.
#pragma once

#include "layout/layout.h"

namespace kolv {

void build_image_surface_high_res(CpuState& c);
void recolour_image_surface_high_res(CpuState& c);
void build_silhouette_surface_high_res(CpuState& c);
void draw_tile_high_res(CpuState& c);
void build_image_surface_low_res(CpuState& c);
void recolour_image_surface_low_res(CpuState& c);
void build_silhouette_surface_low_res(CpuState& c);
void draw_tile_low_res(CpuState& c);

void draw_image_high_res(CpuState& c);
void draw_image_recoloured_high_res(CpuState& c);
void draw_image_low_res(CpuState& c);
void draw_image_recoloured_low_res(CpuState& c);
void draw_image_opaque_low_res(CpuState& c);
void draw_image_strip_low_res(CpuState& c);

}  // namespace kolv
