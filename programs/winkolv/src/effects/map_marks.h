// Map marks: plain, two-stage and drifting marks left on the ground by
// objects and impacts, drawn through the sprite draw list once a frame and
// aged every other frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

struct MapMarkRecord {
  static constexpr u32 size = 6;
  static constexpr u32 x = 0;  // 0xFFFF: free
  static constexpr u32 y = 2;  // negated while a two-stage mark is in its first stage
  static constexpr u32 frame = 4;
  static constexpr u32 facing = 5;  // bit 7: a drifting mark
};
inline constexpr u32 map_mark_records = 20;
inline constexpr u16 map_mark_free = 0xFFFF;
inline constexpr u8 drifting_mark = 0x80;

template <class L> void test_mark_terrain_under_object(CpuState& c);
template <class L> void test_mark_terrain_cell(CpuState& c);
template <class L> void find_free_map_mark(CpuState& c);
template <class L> void add_map_mark(CpuState& c);
template <class L> void add_plain_mark_a(CpuState& c);
template <class L> void add_plain_mark_b(CpuState& c);
template <class L> void add_two_stage_mark_a(CpuState& c);
template <class L> void add_two_stage_mark_b(CpuState& c);
template <class L> void add_drifting_mark_a(CpuState& c);
template <class L> void add_drifting_mark_b(CpuState& c);
template <class L> void update_map_marks(CpuState& c);

}  // namespace kolv
