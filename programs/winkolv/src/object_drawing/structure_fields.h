// The fields of a structure's record and of its type's record that the
// structure code reads, by their own names, beside those of the record's
// layout; and the owner of a structure's region.
#pragma once

#include "object_geometry/structure_record.h"

namespace kolv {

namespace StructureRecord {
inline constexpr u32 flags = 6;             // bits 5-7 survive the level set-up
inline constexpr u32 product_type = 7;      // object type in production, 255 = none
inline constexpr u32 held_object = 8;       // u16, 0xFFFF = none
inline constexpr u32 cycle_counter = 10;    // s16
inline constexpr u32 quantity = 12;         // s32
inline constexpr u32 cycle_frame = 17;
inline constexpr u32 busy_frame = 18;
inline constexpr u32 light_pattern = 19;
inline constexpr u32 work_frame = 20;
inline constexpr u32 smoke_countdown = 21;
inline constexpr u32 extra_pointer = 22;    // the structure's overlay list
inline constexpr u32 pool_full = 26;        // u16
inline constexpr u32 pool_current = 28;     // u16; 0 = empty
inline constexpr u32 product_time = 38;     // u32
inline constexpr u32 work_credit = 42;      // u32: work already done on the product
inline constexpr u32 linked_record = 46;    // u32
inline constexpr u32 hold_counter = 52;     // s16, frames
inline constexpr u32 type_parameter = 56;
inline constexpr u32 second_overlay_list = 60;
inline constexpr u32 door_state = 65;
inline constexpr u32 countdown = 69;        // s32 in rate units; -1 = none
inline constexpr u32 period = 73;           // u16 seconds; 0xFFFF = none
inline constexpr u32 product_history = 75;  // four bytes, 255 = empty
// The same fields under the names the damage and repair code gives them.
inline constexpr u32 amount = quantity;
inline constexpr u32 marks = extra_pointer;
inline constexpr u32 max_strength = pool_full;
inline constexpr u32 strength = pool_current;
inline constexpr u32 draw_list = linked_record;
inline constexpr u32 delay = hold_counter;
inline constexpr u32 mark_table = second_overlay_list;
}  // namespace StructureRecord

namespace StructureTypeRecord {
inline constexpr u32 update_routine = 58;  // code address of the type's per-frame routine
inline constexpr u32 parameter = 71;
}  // namespace StructureTypeRecord

inline constexpr u8 no_side = 4;
inline constexpr u32 no_region = 0xFFFFFFFF;
inline constexpr u16 no_period = 0xFFFF;
inline constexpr u32 no_countdown = 0xFFFFFFFF;
inline constexpr u32 OVERLAY_LIST_SIZE = 900;

// The owner side of the structure's region (0-3, 4 = nobody); a structure
// that no region holds (its region still -1) belongs to nobody.
inline u8 structure_side(CpuState& c, u32 structure) {
  const u32 region = recomp::rd32(c, structure + StructureRecord::region);
  return region == no_region ? no_side : recomp::rd8(c, region + Region::owner);
}

// A period in seconds as a countdown in rate units: 17 frames a second (the
// product kept to 16 bits), 100 units a frame at the normal rate.
inline u32 countdown_of_period(u16 period) {
  return period == no_period ? no_countdown : u32{static_cast<u16>(period * 17u)} * 100u;
}

// Fields of the producing structures and of the demolition, damage and
// bay-door code.
namespace StructureRecord {
inline constexpr u32 state = 5;
inline constexpr u32 blink_counter = 16;     // 0..15
inline constexpr u32 smoke_countdowns = 17;  // two 4-bit countdowns of the bay's smoke
inline constexpr u32 random_lights = 59;     // lamp bits of the random lights
inline constexpr u32 hit_level = 79;         // 255 until the first hit
// The same fields under the names the fire and ruin code gives them.
inline constexpr u32 occupant = held_object;
inline constexpr u32 burn_timer = hit_level;  // 255 = not burning
}  // namespace StructureRecord

// The producing structures' decoration images: the Windows release numbers
// them 11 higher.
template <class L>
constexpr u16 decoration_image(u16 dos_number) {
  return L::is_dos ? dos_number : static_cast<u16>(dos_number + 11u);
}

inline constexpr u8 no_hit_level = 255;
inline constexpr u16 no_held_object = 0xFFFF;

// The unit bay, the watch structure and the lamp structures: their state,
// their part frames and counters.
namespace StructureRecord {
inline constexpr u32 sprite_frame = 10;        // watch: frame 0-7 of its rising sprite
inline constexpr u32 bay_smoke_countdowns = 17;  // low nibble first chimney, high nibble second
inline constexpr u32 bay_status_lamp = 18;     // frame 0/1
inline constexpr u32 bay_cycle = 19;           // frame 0-2
inline constexpr u32 bay_door_lamp = 20;       // frame 0/1
inline constexpr u32 bay_blink_lamp = 21;      // frame 0/1
inline constexpr u32 watch_status_lamp = 17;   // frame 0/1
inline constexpr u32 watch_cycle = 18;         // frame 0-11
inline constexpr u32 watch_blink_lamp = 19;    // frame 0/1
inline constexpr u32 cue_countdown = 21;       // watch: calls left before the owner's cue
inline constexpr u32 tick_counter = 59;        // bay: calls since the last restoring step
// The same fields under the names the service and animated structure code
// gives them.
inline constexpr u32 stamp_state = door_state;
inline constexpr u32 bob_frame = sprite_frame;
inline constexpr u32 light_frame = watch_status_lamp;
inline constexpr u32 blink_frame = watch_blink_lamp;
inline constexpr u32 lamp_frame = bay_door_lamp;
inline constexpr u32 byte16 = blink_counter;
inline constexpr u32 random_byte = random_lights;
}  // namespace StructureRecord

// The flag of a structure's record set while the local player's ownership
// has been seen.
inline constexpr u8 ownership_seen = 0x20;

// The frame counters of the structures with one fixed exit.
namespace StructureRecord {
inline constexpr u32 exit_smoke_countdown = 19;  // calls left until the next puff
}  // namespace StructureRecord

}  // namespace kolv
