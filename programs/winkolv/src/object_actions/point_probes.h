// The searches for a usable spot at or near a point, and their tests of one
// spot.
#pragma once

#include "layout/layout.h"

namespace kolv {

// One entry of a ring of probe offsets.
inline constexpr u32 PROBE_OFFSET_SIZE = 8;
inline constexpr u32 NEAR_PROBE_OFFSETS = 9;
inline constexpr u32 MID_PROBE_OFFSETS = 25;
inline constexpr u32 FAR_PROBE_OFFSETS = 36;
// One entry of the accepted-point log: {u32 object, u16 x, u16 y}.
inline constexpr u32 ACCEPTED_POINT_SIZE = 8;
inline constexpr u32 ACCEPTED_POINTS = 128;

template <class L> void probe_order_point(CpuState& c);
template <class L> void test_point_obstructed(CpuState& c);
template <class L> void probe_point_near_marked_item(CpuState& c);
template <class L> void test_point_passable_in_range(CpuState& c);
template <class L> void test_point_free_for_object(CpuState& c);

}  // namespace kolv
