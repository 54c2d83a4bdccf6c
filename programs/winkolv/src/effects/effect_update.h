// The per-frame effect pass: every live record is projected onto the map,
// drawn straight to the screen, moved, aged and at its end handed to its
// own end routine.
#pragma once

#include "layout/layout.h"

namespace kolv {

namespace effect_flags {
inline constexpr u8 bounce = 0x01;
inline constexpr u8 dot_slot_15 = 0x02;
inline constexpr u8 image = 0x04;
inline constexpr u8 shaded = 0x08;
inline constexpr u8 no_x_friction = 0x10;
inline constexpr u8 no_y_friction = 0x20;
inline constexpr u8 no_gravity = 0x40;
inline constexpr u8 dot_slot_38 = 0x80;
}  // namespace effect_flags
namespace effect_draw_flags {
inline constexpr u8 colour_routine = 0x03;
inline constexpr u8 records = 0x04;
inline constexpr u8 record_this_pass = 0x08;
}  // namespace effect_draw_flags

// Byte offsets of the display driver slots the pass draws through.
namespace effect_slot {
inline constexpr u32 draw_image = 0 * 4;
inline constexpr u32 draw_image_shaded = 7 * 4;
inline constexpr u32 dot = 14 * 4;
inline constexpr u32 dot_15 = 15 * 4;
inline constexpr u32 begin_direct_drawing = 32 * 4;
inline constexpr u32 dot_38 = 38 * 4;
}  // namespace effect_slot

// Size of an entry of an object draw list that a recording effect writes.
inline constexpr u32 object_draw_list_entry_size = 10;

template <class L> void update_effects(CpuState& c);
template <class L> void project_effect_point(CpuState& c);

}  // namespace kolv
