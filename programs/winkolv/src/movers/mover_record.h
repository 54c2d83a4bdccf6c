// The layout of the mover pool's records, its spots and its roamers.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 MOVER_COUNT = 100;
inline constexpr u32 MOVER_RECORD_SIZE = 64;
inline constexpr u32 MOVER_SPOT_COUNT = 50;
inline constexpr u32 MOVER_SPOT_SIZE = 10;
inline constexpr u32 ROAMER_COUNT = 32;
inline constexpr u32 ROAMER_RECORD_SIZE = 60;
// Every table of the module marks a free record by this first word.
inline constexpr u16 free_record = 0xFFFF;

// Field offsets of a mover.
namespace Mover {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 start_x = 4;
inline constexpr u32 kind_word_14 = 6;
inline constexpr u32 target_x = 8;
inline constexpr u32 target_y = 10;
inline constexpr u32 step_counter = 16;
inline constexpr u32 event_routine = 18;
inline constexpr u32 image = 22;
inline constexpr u32 kind_image_b = 24;
inline constexpr u32 kind_image_c = 26;
inline constexpr u32 base_image = 28;
inline constexpr u32 kind_image_a = 30;
inline constexpr u32 kind_byte_3 = 32;
inline constexpr u32 frames = 33;
inline constexpr u32 pass_counter = 34;
inline constexpr u32 image_end = 35;
inline constexpr u32 age = 37;
inline constexpr u32 delay = 39;
inline constexpr u32 cell = 43;
inline constexpr u32 direction = 45;
inline constexpr u32 frame = 46;
inline constexpr u32 step_timer = 47;
inline constexpr u32 byte_48 = 48;  // extra runs of the images; 255 = endless
inline constexpr u32 step_delay = 49;
inline constexpr u32 byte_50 = 50;
inline constexpr u32 byte_51 = 51;  // translucency of the extended draw entry
inline constexpr u32 draw_byte = 52;
inline constexpr u32 flags = 53;
inline constexpr u32 state_flags = 54;
inline constexpr u32 byte_55 = 55;  // bit 0: double speed
inline constexpr u32 event_age = 56;
inline constexpr u32 byte_57 = 57;  // the steering cycle, 16 down to 1
inline constexpr u32 countdown = 58;
inline constexpr u32 next_direction = 59;
inline constexpr u32 mode = 61;
}  // namespace Mover

// Bits of `Mover::flags`.
namespace mover_flags {
inline constexpr u8 draw_mode = 0x03;
inline constexpr u8 heads_for_target = 0x01;  // also: no more sensing
inline constexpr u8 translucent = 0x04;
inline constexpr u8 extended = 0x08;
inline constexpr u8 one_shot = 0x10;
inline constexpr u8 event_armed = 0x20;
inline constexpr u8 walks = 0x40;
inline constexpr u8 half_delay = 0x80;
}  // namespace mover_flags

// Bits of `Mover::state_flags`.
namespace mover_state {
inline constexpr u8 no_standing = 0x01;
inline constexpr u8 turns_down = 0x02;
inline constexpr u8 kind_image_a = 0x10;
inline constexpr u8 stopped = 0x20;
inline constexpr u8 standing = 0x40;
}  // namespace mover_state

// The steering cycle that `Mover::byte_57` counts down from.
inline constexpr u8 mover_cycle_length = 16;
// Movers of this mode may walk onto these terrain codes, where they turn
// into map sprites.
inline constexpr u8 map_sprite_mode = 2;
inline constexpr u8 map_sprite_codes[] = {9, 38};

// The difference of two map coordinates as a 16-bit value made
// non-negative by negation (0x8000 stays as it is).
inline u16 coordinate_distance(u16 a, u16 b) {
  const u16 d = static_cast<u16>(a - b);
  return static_cast<i16>(d) < 0 ? static_cast<u16>(-d) : d;
}

// An event age at which only the end of the mover runs the event routine.
inline constexpr u8 event_at_end = 127;

// Field offsets of a roamer.
namespace Roamer {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 glide_timer = 4;
inline constexpr u32 glide_image = 8;
inline constexpr u32 script = 14;
inline constexpr u32 loop_first = 18;
inline constexpr u32 base_image = 20;
inline constexpr u32 loop_end = 22;
inline constexpr u32 delay = 26;
inline constexpr u32 speed = 30;
inline constexpr u32 target_speed = 32;
inline constexpr u32 ground_image = 34;
inline constexpr u32 phase20_image = 36;
inline constexpr u32 frames_per_quadrant = 41;
inline constexpr u32 heading = 42;
inline constexpr u32 frame = 43;
inline constexpr u32 tick = 44;
inline constexpr u32 creator_byte = 45;
inline constexpr u32 tick_reload = 46;
inline constexpr u32 byte_47 = 47;
inline constexpr u32 spin = 48;
inline constexpr u32 shade = 49;
inline constexpr u32 motion_flags = 50;
inline constexpr u32 state_flags = 51;
inline constexpr u32 half_step = 53;
inline constexpr u32 target_heading = 55;
inline constexpr u32 counter = 57;
inline constexpr u32 counter_reload = 58;
}  // namespace Roamer

// Bits of `Roamer::state_flags`.
namespace roamer_state {
inline constexpr u8 turning = 0x01;
inline constexpr u8 turn_lowers_heading = 0x02;
inline constexpr u8 landing = 0x08;   // slows down on the ground
inline constexpr u8 taking_off = 0x10;  // speeds up again
inline constexpr u8 standing = 0x20;
inline constexpr u8 gliding = 0x40;
inline constexpr u8 falling = 0x80;
}  // namespace roamer_state

// Bits of `Roamer::motion_flags`.
namespace roamer_motion {
inline constexpr u8 slowing = 0x01;
inline constexpr u8 speeding_up = 0x02;
inline constexpr u8 spun_entry = 0x04;
inline constexpr u8 extended_entry = 0x08;
inline constexpr u8 moving = 0x40;
}  // namespace roamer_motion

// A mover spot: a point tied to a map item.
namespace MoverSpot {
inline constexpr u32 x = 0;
inline constexpr u32 y = 2;
inline constexpr u32 item_index = 5;
}  // namespace MoverSpot

// A record of the kind table: images, counts and parameters of a kind.
namespace MoverKind {
inline constexpr u32 SIZE = 16;
inline constexpr u32 base_image = 0;
inline constexpr u32 frames = 2;
inline constexpr u32 byte_3 = 3;
inline constexpr u32 image_a = 4;
inline constexpr u32 image_b = 6;
inline constexpr u32 image_c = 8;
inline constexpr u32 word_10 = 10;
inline constexpr u32 mode = 12;
inline constexpr u32 word_14 = 14;
}  // namespace MoverKind

// The first image of a direction's run: eight runs of `frames` images
// from the image of direction 0.
inline u16 mover_direction_image(u16 base, u8 direction, u8 frames) {
  return static_cast<u16>(base + static_cast<u16>((direction >> 5) * frames));
}

template <class L>
constexpr u32 mover_record(u32 index) {
  return L::mover_pool + index * MOVER_RECORD_SIZE;
}
template <class L>
constexpr u32 mover_spot(u32 index) {
  return L::mover_spot_table + index * MOVER_SPOT_SIZE;
}
template <class L>
constexpr u32 roamer_record(u32 index) {
  return L::roamer_table + index * ROAMER_RECORD_SIZE;
}

}  // namespace kolv
