// The map-sprite table: cleared at level set-up, searched for a free record,
// and filled by a spawn from registers and the shared parameter words, with
// an optional test for a sprite already standing at the point.
#include "map/map_sprite.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Keeps the state of a record in one word: x holding 0xFFFF marks it free, so clearing the table
// or giving a record back writes nothing else. A spawn runs the free search and, when asked, the
// duplicate test as guest calls, and reads their answers from EDI and the carry flag. Its input is
// AX, BX, CX, DX and shared words that the spawner must set beforehand. Carry clear on return
// means the sprite stands; carry set means a full table or a duplicate.
inline constexpr u16 free_sprite = 0xFFFF;

template <class L>
constexpr u32 table_end() {
  return map_sprite<L>(L::map_sprite_count);
}

}  // namespace

template <class L>
void clear_map_sprites(CpuState& c) {
  recomp::function_entry(c, L::clear_map_sprites);
  for (u32 s = L::map_sprite_table; s < table_end<L>(); s += MAP_SPRITE_SIZE) wr16(c, s + MapSprite::x, free_sprite);
  c.eax = 0xFFFFFFFFu;
  c.ecx = 0;
  c.edi = table_end<L>();
  recomp::guest_return(c);
}

template <class L>
void find_free_map_sprite(CpuState& c) {
  recomp::function_entry(c, L::find_free_map_sprite);
  // Carry starts as "none free" and is cleared on a hit. With a full table EDI is left at the last
  // record, not past it, so it must not be used when carry is set.
  c.cf = 1;
  for (u32 s = L::map_sprite_table; s < table_end<L>(); s += MAP_SPRITE_SIZE) {
    c.edi = s;
    if (rd16(c, s + MapSprite::x) == free_sprite) {
      c.cf = 0;
      break;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void find_duplicate_map_sprite(CpuState& c) {
  recomp::function_entry(c, L::find_duplicate_map_sprite);
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  c.cf = 0;
  for (u32 s = L::map_sprite_table; s < table_end<L>(); s += MAP_SPRITE_SIZE) {
    // The sprite in EDI is skipped, since the spawn has already written its own point there. The
    // height is compared with origin_y, not y, so a sprite that has risen from the point still
    // counts.
    if (rd16(c, s + MapSprite::x) == x && s != c.edi && rd16(c, s + MapSprite::origin_x) == x &&
        rd16(c, s + MapSprite::origin_y) == y) {
      c.cf = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void spawn_map_sprite(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_map_sprite;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  // DL is the frames per step and DH the starting rise count; CL is the trigger step and CH the
  // shading. 0xEC7F in CX gives shading 0xEC and trigger 127, the end of life.
  const u8 frames = c.edx & 0xFF, rise_start = (c.edx >> 8) & 0xFF;
  const u8 trigger = c.ecx & 0xFF, shading = (c.ecx >> 8) & 0xFF;
  GUEST_CALL(c, L::find_free_map_sprite, recomp::return_point(self, 1));
  if (c.cf) {
    // Popping comes first and the carry after it, so that the restored registers cannot disturb
    // the result.
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 s = c.edi;
  wr8(c, s + MapSprite::repeats, 0);
  wr16(c, s + MapSprite::x, x);
  wr8(c, s + MapSprite::trigger_step, 0);
  wr16(c, s + MapSprite::spawn_x, x);
  wr16(c, s + MapSprite::origin_x, x);
  wr16(c, s + MapSprite::y, y);
  wr16(c, s + MapSprite::spawn_y, y);
  wr16(c, s + MapSprite::origin_y, y);
  wr8(c, s + MapSprite::ticks, frames);
  wr8(c, s + MapSprite::frames_per_step, frames);
  wr8(c, s + MapSprite::flags, 0);
  wr8(c, s + MapSprite::flags2, 0);
  wr8(c, s + MapSprite::shading, shading);
  const u8 mode = get(c, L::map_sprite_handoff_mode);
  // Mode 0 skips the test, 1 tests for a duplicate, and 2 or more also takes the origin over from
  // the ended sprite, so a chain keeps its first origin.
  if (mode != 0) {
    if (mode >= 2) {
      wr16(c, s + MapSprite::origin_x, rd16(c, L::map_sprite_handoff + SpriteHandoff::origin_x));
      wr16(c, s + MapSprite::origin_y, rd16(c, L::map_sprite_handoff + SpriteHandoff::origin_y));
    }
    recomp::set_ax(c, rd16(c, s + MapSprite::x));
    recomp::set_bx(c, rd16(c, s + MapSprite::y));
    c.edi = s;
    GUEST_CALL(c, L::find_duplicate_map_sprite, recomp::return_point(self, 2));
    if (c.cf) {
      wr16(c, s + MapSprite::x, free_sprite);
      recomp::pop_all_registers(c);
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  put(c, L::map_sprite_handoff_mode, 0);
  const i16 delay = static_cast<i16>(get(c, L::working_point_y));
  wr16(c, s + MapSprite::delay, static_cast<u16>(delay));
  // A negative delay means the sprite is drawn while it waits: -5 is stored as a delay of 5 and a
  // reload of 5, used again after a pass.
  if (delay < 0) {
    wr8(c, s + MapSprite::flags2, sprite_visible_delay);
    wr16(c, s + MapSprite::delay, static_cast<u16>(-delay));
    wr16(c, s + MapSprite::delay_reload, static_cast<u16>(-delay));
  }
  const u16 first = get(c, L::working_point_x);
  wr16(c, s + MapSprite::first_image, first);
  i16 count = static_cast<i16>(get(c, L::working_point_z));
  // A negative count repeats without end: -1 gives an end image of first + 1, so the one image
  // stays until something else, such as the rise limit, ends the sprite.
  if (count < 0) {
    count = static_cast<i16>(-count);
    wr8(c, s + MapSprite::repeats, repeat_for_ever);
  }
  wr16(c, s + MapSprite::end_image, static_cast<u16>(first + count));
  wr8(c, s + MapSprite::rise_count, rise_start);
  const u16 rise_limit = get(c, L::working_point_w);
  if (rise_limit != 0) {
    wr8(c, s + MapSprite::rise_limit, rise_limit & 0xFF);
    wr8(c, s + MapSprite::flags, rd8(c, s + MapSprite::flags) | sprite_rising);
  }
  if (trigger != 0) {
    wr8(c, s + MapSprite::trigger_step, trigger);
    wr8(c, s + MapSprite::flags, rd8(c, s + MapSprite::flags) | sprite_has_routine);
    wr32(c, s + MapSprite::routine, get(c, L::parameter_dword));
  }
  wr8(c, s + MapSprite::frame_offset, 0);
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_map_sprites)
KOLV_FOR_BOTH_RELEASES(find_free_map_sprite)
KOLV_FOR_BOTH_RELEASES(spawn_map_sprite)
KOLV_FOR_BOTH_RELEASES(find_duplicate_map_sprite)

}  // namespace kolv
