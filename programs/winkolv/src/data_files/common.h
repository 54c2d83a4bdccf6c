// Small helpers shared by the routines of this folder.
#pragma once

#include "layout/layout.h"

namespace kolv {

// An ObjectRecord: 240 of them, 184 bytes each, and the fields read here.
inline constexpr u32 object_record_size = 184;
inline constexpr u32 object_record_count = 240;
namespace object_field {
inline constexpr u32 queued_record = 8, structure_ptr = 40, x = 44, y = 46, kind = 48, side_flags = 49, state = 53,
                     group_link = 92, group_index = 93, type_entry = 94, flags103 = 103, flags111 = 111,
                     mode = 121, link_byte = 131, flags135 = 135, link_byte_150 = 150;
}
// A GroupRecord: 72 bytes; +16 countdown, +18 member count, +19 on member
// slots (0-based object indexes, 255 = empty).
inline constexpr u32 group_record_size = 72;
namespace group_field {
inline constexpr u32 countdown = 16, member_count = 18, members = 19;
}

// The world type (0-4) of the current level: byte 110 of its level record.
template <class L>
u32 current_world_type(CpuState& c) {
  return recomp::rd8(c, L::level_records + get(c, L::current_level_number) * 240u + 0x6E);
}

// The game's timer tick that the sound start-up hooks at 70 Hz: the DOS
// release's tick routine, the Windows release's game-timer tick.
template <class L>
constexpr u32 sound_timer_tick_address() {
  if constexpr (L::is_dos)
    return Dos::game_tick_dos.address;
  else
    return Win::game_timer_tick.address;
}

}  // namespace kolv
