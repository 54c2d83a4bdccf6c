// The layout of a shot in flight and of the shot table.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 SHOT_COUNT = 50;
inline constexpr u32 SHOT_RECORD_SIZE = 44;
// A record whose first word is this is free.
inline constexpr u16 free_shot = 0xFFFF;

// Field offsets of a shot.
namespace Shot {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 steps_left = 4;
inline constexpr u32 major_delta = 6;
inline constexpr u32 step_error = 8;
inline constexpr u32 minor_delta = 10;
inline constexpr u32 profile_countdown = 12;  // s16
inline constexpr u32 profile_step = 14;
inline constexpr u32 profile_ptr = 16;  // u32; the record's one pointer
inline constexpr u32 y_step = 20;       // s8, +1 or -1
inline constexpr u32 step_class = 21;   // 0, 2, 4 or 6
inline constexpr u32 speed = 22;
inline constexpr u32 speed_ramp = 23;
inline constexpr u32 heading = 24;
inline constexpr u32 damage = 25;
inline constexpr u32 origin_x = 26;
inline constexpr u32 origin_y = 28;
inline constexpr u32 side_bits = 30;
inline constexpr u32 base_height = 31;
inline constexpr u32 shooter_index = 32;
inline constexpr u32 flags = 33;
inline constexpr u32 target_x = 34;
inline constexpr u32 target_y = 36;
inline constexpr u32 flight_frames = 38;
inline constexpr u32 coarse_cell = 40;
inline constexpr u32 range = 41;
inline constexpr u32 flight_mode = 42;
}  // namespace Shot

// Bits of Shot::flags.
namespace shot_flags {
inline constexpr u8 trail = 0x01;     // flies with a trail
inline constexpr u8 no_puff = 0x02;   // draws no launch puff
inline constexpr u8 puff = 0x04;      // draws its launch puff in the first frame
inline constexpr u8 animated = 0x08;  // plain flight: the four-image animation
inline constexpr u8 trail_image = 0x10;
inline constexpr u8 trail_choice = 0x20;
inline constexpr u8 sound_4 = 0x40;      // flies with the first looping sound
inline constexpr u8 double_size = 0x80;  // plain flight: drawn twice the size
}  // namespace shot_flags

// Step classes: twice the index of the shot's stepper in the step table.
namespace ShotStepClass {
inline constexpr u8 x_major_right = 0;
inline constexpr u8 y_major_right = 2;
inline constexpr u8 x_major_left = 4;
inline constexpr u8 y_major_left = 6;
}  // namespace ShotStepClass

// Fields of the firing object that only the shot routines read.
namespace ShooterField {
inline constexpr u32 shot_damage = 99;
inline constexpr u32 weapon_range = 113;
}  // namespace ShooterField

// Bytes of the record an object's +8 points at that give its shots.
namespace ShotQueuedField {
inline constexpr u32 range = 5;
inline constexpr u32 damage = 6;
}  // namespace ShotQueuedField

template <class L>
constexpr u32 shot_record(u32 i) {
  return L::shot_table + i * SHOT_RECORD_SIZE;
}

}  // namespace kolv
