// The map-sprite record: a free-standing animated image at a map point.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Lays out the 48-byte guest record behind a map sprite and declares the routines that work on the
// table of them. The fields are byte offsets added to a record's guest address, not members of a
// C++ struct, so a changed value moves the field for every routine that uses it. A spawn fills a
// record, the frame's update queues and advances it, and it is free again once x is 0xFFFF. A
// sprite that ends can start a successor: it fills the handoff block and then calls its routine.
inline constexpr u32 MAP_SPRITE_SIZE = 48;

// Field offsets of a map sprite.
namespace MapSprite {
inline constexpr u32 x = 0;  // 0xFFFF = free record
inline constexpr u32 y = 2;
inline constexpr u32 origin_x = 4;
inline constexpr u32 origin_y = 6;
inline constexpr u32 spawn_x = 8;
inline constexpr u32 spawn_y = 10;
inline constexpr u32 routine = 12;
inline constexpr u32 reference = 16;
inline constexpr u32 first_image = 20;
// One past the last image: a first image of 100 and a count of 4 give 104, and images 100 to 103
// are shown.
inline constexpr u32 end_image = 22;
inline constexpr u32 step_count = 24;
inline constexpr u32 delay = 26;
inline constexpr u32 delay_reload = 28;
inline constexpr u32 routine_argument = 30;
// Added to first_image as a signed byte when the sprite is drawn, so 0xFF shows the image just
// before the first.
inline constexpr u32 frame_offset = 31;
inline constexpr u32 ticks = 32;
inline constexpr u32 repeats = 33;
inline constexpr u32 frames_per_step = 34;
inline constexpr u32 rise_count = 35;
inline constexpr u32 rise_limit = 36;
inline constexpr u32 extra_draw_byte = 37;
inline constexpr u32 shading = 38;
inline constexpr u32 flags = 39;
inline constexpr u32 flags2 = 40;
inline constexpr u32 trigger_step = 41;
inline constexpr u32 hold = 43;
}  // namespace MapSprite

// Bits of `MapSprite::flags`.
inline constexpr u8 sprite_draw_flags = 0x03;
inline constexpr u8 sprite_extended_draw = 0x04;
inline constexpr u8 sprite_rising = 0x08;
inline constexpr u8 sprite_backwards = 0x10;
inline constexpr u8 sprite_has_routine = 0x20;
// Bit of `MapSprite::flags2`.
inline constexpr u8 sprite_visible_delay = 0x04;

inline constexpr u8 trigger_at_end = 127;
inline constexpr u8 repeat_for_ever = 0xFF;

// The handoff block: the ended sprite's first image and origin, and the
// mode of the next spawn.
namespace SpriteHandoff {
inline constexpr u32 first_image = 0;
inline constexpr u32 origin_x = 2;
inline constexpr u32 origin_y = 4;
}  // namespace SpriteHandoff

// An index equal to the record count gives the table's end, which the loops use as their bound.
template <class L>
constexpr u32 map_sprite(u32 index) {
  return L::map_sprite_table + index * MAP_SPRITE_SIZE;
}

template <class L>
void clear_map_sprites(CpuState& c);
template <class L>
void find_free_map_sprite(CpuState& c);
template <class L>
void spawn_map_sprite(CpuState& c);
template <class L>
void find_duplicate_map_sprite(CpuState& c);
template <class L>
void update_map_sprites(CpuState& c);
template <class L>
void update_map_sprite(CpuState& c);
void update_map_sprite_at_trigger(CpuState& c);
template <class L>
void spawn_four_frame_map_sprite(CpuState& c);
void spawn_raised_rising_map_sprite(CpuState& c);
template <class L>
void spawn_random_map_sprite(CpuState& c);
void spawn_random_map_sprite_alt(CpuState& c);
template <class L>
void spawn_chain_stage_two(CpuState& c);
template <class L>
void spawn_chain_stage_three(CpuState& c);
template <class L>
void find_animated_item_kind(CpuState& c);
template <class L>
void animate_map_items(CpuState& c);

}  // namespace kolv
