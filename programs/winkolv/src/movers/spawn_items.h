// The map items as the spawners read them (the item record's own header
// carries a mover layout of its own, so the fields are named here).
#pragma once

#include "layout/layout.h"

namespace kolv::spawn_items {

inline constexpr u32 count = 200;
inline constexpr u32 record_size = 40;
inline constexpr u16 free_slot = 0xFFFF;
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 descriptor = 4;  // its first word is the item's id
inline constexpr u32 flags = 13;

}  // namespace kolv::spawn_items
