// The fields of an object's record that the effect routines read besides
// those of core_services/object_record.h.
#pragma once

#include "core_services/object_record.h"

namespace kolv::EffectObject {
inline constexpr u32 flags111 = 111;
inline constexpr u32 action_delay = 120;
inline constexpr u32 overlay_flags = 124;
inline constexpr u32 overlay_count = 127;  // u16; the stack is drawn while its low byte is non-zero
inline constexpr u32 overlay_label = 129;  // 255: none
inline constexpr u32 terrain_depth = 147;
inline constexpr u32 step_countdown = 155;
}  // namespace kolv::EffectObject
