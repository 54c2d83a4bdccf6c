// The territories' border posts: traced from the territories' rectangles and
// drawn each frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A post: map point of its tile's centre-ish pixel (0xFFFF = empty record),
// colour 0-4 and the bob phase (0 = static, 1-16 = animated).
namespace BorderPost {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 colour = 4;
inline constexpr u32 phase = 5;
}  // namespace BorderPost
inline constexpr u32 BORDER_POST_SIZE = 6;

template <class L>
void trace_region_borders(CpuState& c);
template <class L>
void walk_border_line(CpuState& c);
template <class L>
void reset_border_posts(CpuState& c);
template <class L>
void clear_border_bitmap(CpuState& c);
template <class L>
void test_border_bit(CpuState& c);
template <class L>
void set_border_bit(CpuState& c);
template <class L>
void alloc_border_post(CpuState& c);
template <class L>
void place_border_post(CpuState& c);
template <class L>
void probe_border_bit(CpuState& c);
template <class L>
void draw_border_posts(CpuState& c);
template <class L>
void draw_border_post(CpuState& c);

}  // namespace kolv
