// Damage marks: animated spots on a base or a structure that light up (some
// exploding) as their owner's damage reaches their thresholds.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 DAMAGE_MARKS_PER_TABLE = 50;
inline constexpr u32 DAMAGE_MARK_SIZE = 18;
inline constexpr u32 DAMAGE_MARK_TABLE_SIZE = DAMAGE_MARKS_PER_TABLE * DAMAGE_MARK_SIZE;
inline constexpr u32 BASE_COUNT = 4;

namespace DamageMark {
inline constexpr u32 x = 0;  // 0xFFFF = free
inline constexpr u32 y = 2;
inline constexpr u32 image = 8;
inline constexpr u32 threshold = 10;  // s16; -2: lights only with its owner destroyed
inline constexpr u32 frame = 12;
inline constexpr u32 frames = 13;
inline constexpr u32 flags = 14;
inline constexpr u32 delay = 15;
inline constexpr u32 delay_reload = 16;
inline constexpr u8 loops = 1, active = 2, finished = 4;
}  // namespace DamageMark

// A template entry: x and y offsets, first image (negative: looping),
// threshold factor, frames, passes per frame; ended by x = 0xFFFF.
inline constexpr u32 DAMAGE_MARK_TEMPLATE_SIZE = 12;
inline constexpr u16 destroyed_owner = 0xFFFE;  // the damage level, and a threshold of -2

template <class L> void clear_damage_marks(CpuState& c);
template <class L> void find_free_damage_mark(CpuState& c);
template <class L> void add_damage_mark(CpuState& c);
template <class L> void add_damage_marks_from_template(CpuState& c);
template <class L> void set_up_base_damage_marks(CpuState& c);
template <class L> void update_damage_marks(CpuState& c);
template <class L> void deactivate_damage_marks(CpuState& c);

}  // namespace kolv
