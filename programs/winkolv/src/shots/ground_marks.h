// The marks that bullets leave on the ground.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 GROUND_MARK_COUNT = 20;
inline constexpr u32 GROUND_MARK_RECORD_SIZE = 8;

// Field offsets of a ground mark.
namespace GroundMark {
inline constexpr u32 x = 0;  // 0xFFFF = free
inline constexpr u32 y = 2;
inline constexpr u32 frame = 4;  // low byte: the age
inline constexpr u32 flags = 6;  // bit 0: the second animation
}  // namespace GroundMark

template <class L>
constexpr u32 ground_mark_record(u32 i) {
  return L::ground_mark_table + i * GROUND_MARK_RECORD_SIZE;
}

template <class L>
void find_free_ground_mark(CpuState& c);
template <class L>
void clear_ground_marks(CpuState& c);
template <class L>
void add_ground_mark(CpuState& c);
template <class L>
void update_ground_marks(CpuState& c);
template <class L>
void update_ground_mark(CpuState& c);

}  // namespace kolv
