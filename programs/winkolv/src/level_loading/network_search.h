// The nearest point of the route network to a map point: eight rays over the
// terrain layer, and the centring of a point on its network strip.
#pragma once

#include "layout/layout.h"
#include "map/map_area.h"

namespace kolv {

// The terrain codes of the route network's cells, in the order the game
// tests them.
inline constexpr u8 network_terrain_codes[] = {7, 51, 23};
constexpr bool is_network_terrain(u8 code) {
  return code == network_terrain_codes[0] || code == network_terrain_codes[1] || code == network_terrain_codes[2];
}
// A cell's terrain code: its byte in the tile map's second layer without
// bit 7.
inline constexpr u8 terrain_code_mask = 0x7F;

template <class L>
void find_nearest_network_point(CpuState &c);
template <class L>
void cast_network_ray(CpuState &c);
template <class L>
void centre_point_on_network(CpuState &c);

}  // namespace kolv
