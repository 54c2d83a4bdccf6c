// Which map item lies under a point or touches a square or a rectangle, and
// the sides' start-zone tests.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void test_rectangle_corners_in_box(CpuState& c);
template <class L>
void find_map_item_touching_tile_square(CpuState& c);
template <class L>
void find_map_item_at_point_filtered(CpuState& c);
template <class L>
void find_map_item_at_point_again(CpuState& c);
template <class L>
void is_point_on_map_item(CpuState& c);
template <class L>
void find_map_item_of_kind_touching_rectangle(CpuState& c);
template <class L>
void test_point_in_zone_and_terrain(CpuState& c);
void is_point_in_side_zone(CpuState& c);

}  // namespace kolv
