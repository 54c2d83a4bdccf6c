// The map sprites' frame: each live sprite is queued on the sprite draw list
// when it is near the view, then advanced by one frame (delay, hold, ticks,
// rising, its routine's trigger, the frame offset, passes) until it ends,
// where its routine may start a successor.
#include "map/map_sprite.h"
#include "map/record_pools.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u16 free_sprite = 0xFFFF;
inline constexpr u32 DRAW_ENTRY_SIZE = 8;
inline constexpr u32 EXTRA_RECORD_SIZE = 16;
inline constexpr u8 extra_record_kind = 0x21;
inline constexpr u8 extra_with_draw_byte = 0x10;
inline constexpr u16 view_margin = 64;
inline constexpr i16 near_edge = -128;

enum Site : u32 { trigger_call = 1, end_call = 2 };

// Queues the sprite's current image at EDI when it is near the view and
// both draw lists have room.
template <class L>
void queue_sprite(CpuState& c, u32 s) {
  u16 x = rd16(c, s + MapSprite::x);
  const u16 y = rd16(c, s + MapSprite::y);
  const u8 flags = rd8(c, s + MapSprite::flags);
  if ((flags & sprite_rising) && rd8(c, s + MapSprite::rise_count) == 0) x = static_cast<u16>(x + 2);
  put(c, L::view_right_limit, get(c, L::view_width) + view_margin);
  put(c, L::view_bottom_limit, get(c, L::view_height) + view_margin);
  const u16 image = static_cast<u16>(rd16(c, s + MapSprite::first_image) +
                                     static_cast<i8>(rd8(c, s + MapSprite::frame_offset)));
  const u16 sx = static_cast<u16>(x - get(c, L::camera_x));
  const u16 sy = static_cast<u16>(y - get(c, L::camera_y));
  recomp::set_ax(c, sx);
  recomp::set_bx(c, sy);
  const auto s16 = [](u32 v) { return static_cast<i16>(v); };
  if (s16(sx) > s16(get(c, L::view_right_limit)) || s16(sy) > s16(get(c, L::view_bottom_limit)) ||
      s16(sx - get(c, L::view_clip_left)) < near_edge || s16(sy - get(c, L::clip_top)) < near_edge)
    return;
  const u32 extra = get(c, L::sprite_part_area_end);
  if (get(c, L::draw_list_full_flag) != 0 || static_cast<i32>(c.edi) >= static_cast<i32>(L::sprite_draw_list_limit) ||
      static_cast<i32>(extra) >= static_cast<i32>(L::sprite_part_area_limit)) {
    put(c, L::draw_list_full_flag, 1);
    return;
  }
  const u32 entry = c.edi;
  wr16(c, entry + 0, sx);
  wr16(c, entry + 2, sy);
  wr16(c, entry + 4, image);
  c.edi += DRAW_ENTRY_SIZE;
  if ((flags & (sprite_extended_draw | sprite_rising)) == 0) {
    wr8(c, entry + 6, flags & sprite_draw_flags);
    wr8(c, entry + 7, rd8(c, s + MapSprite::shading));
    return;
  }
  wr16(c, entry + 4, extra - L::sprite_part_area);
  wr16(c, entry + 6, 0xFFFF);
  wr16(c, extra + 0, sx);
  wr16(c, extra + 2, sy);
  wr16(c, extra + 4, image);
  wr8(c, extra + 14, rd8(c, s + MapSprite::shading));
  wr8(c, extra + 6, flags & sprite_draw_flags);
  wr8(c, extra + 7, extra_record_kind);
  if (flags & sprite_extended_draw) {
    wr8(c, extra + 9, rd8(c, s + MapSprite::extra_draw_byte));
    wr8(c, extra + 7, extra_record_kind | extra_with_draw_byte);
  }
  if (flags & sprite_rising) wr8(c, extra + 6, static_cast<u8>(-rd8(c, s + MapSprite::rise_count)));
  put(c, L::sprite_part_area_end, extra + EXTRA_RECORD_SIZE);
}

// The end of life: the record is freed, and a sprite whose trigger step is
// the end hands its first image and origin to its routine.
template <class L>
void end_sprite(CpuState& c, u32 s) {
  recomp::set_ax(c, rd16(c, s + MapSprite::x));
  wr16(c, s + MapSprite::x, free_sprite);
  if (rd8(c, s + MapSprite::trigger_step) != trigger_at_end) return recomp::guest_return(c);
  wr16(c, L::map_sprite_handoff + SpriteHandoff::origin_x, rd16(c, s + MapSprite::origin_x));
  wr16(c, L::map_sprite_handoff + SpriteHandoff::origin_y, rd16(c, s + MapSprite::origin_y));
  wr16(c, L::map_sprite_handoff + SpriteHandoff::first_image, rd16(c, s + MapSprite::first_image));
  recomp::set_bx(c, rd16(c, s + MapSprite::y));
  c.ecx = rd8(c, s + MapSprite::routine_argument);
  recomp::set_dl(c, rd8(c, s + MapSprite::rise_count));
  wr8(c, s + MapSprite::flags, 0);
  wr16(c, s + MapSprite::step_count, 0);
  c.esi = s;
  GUEST_CALL_INDIRECT(c, rd32(c, s + MapSprite::routine), recomp::return_point(L::update_map_sprite, end_call));
  recomp::guest_return(c);
}

// From the frame advance on: the end of a pass, the next pass or the end
// of life.
template <class L>
void advance_frame(CpuState& c, u32 s) {
  const u8 flags = rd8(c, s + MapSprite::flags);
  const u8 offset = rd8(c, s + MapSprite::frame_offset);
  const u8 next = static_cast<u8>((flags & sprite_backwards) ? offset - 1 : offset + 1);
  wr8(c, s + MapSprite::frame_offset, next);
  if (static_cast<u16>(rd16(c, s + MapSprite::first_image) + next) != rd16(c, s + MapSprite::end_image))
    return recomp::guest_return(c);
  const u8 repeats = rd8(c, s + MapSprite::repeats);
  if (repeats != repeat_for_ever) {
    if (repeats == 0) return end_sprite<L>(c, s);
    wr8(c, s + MapSprite::repeats, repeats - 1);
    if ((repeats - 1) & 0x80) return end_sprite<L>(c, s);
  }
  wr8(c, s + MapSprite::frame_offset, 0);
  if (rd8(c, s + MapSprite::flags2) & sprite_visible_delay)
    wr16(c, s + MapSprite::delay, rd16(c, s + MapSprite::delay_reload));
  recomp::guest_return(c);
}

// The call of the sprite's routine at its trigger step, with CX loaded by
// the caller, and the rest of the frame.
template <class L>
void call_at_trigger(CpuState& c, u32 s) {
  GUEST_CALL_INDIRECT(c, rd32(c, s + MapSprite::routine), recomp::return_point(L::update_map_sprite, trigger_call));
  advance_frame<L>(c, s);
}

}  // namespace

template <class L>
void update_map_sprites(CpuState& c) {
  constexpr recomp::Routine self = L::update_map_sprites;
  recomp::function_entry(c, self);
  if (!pass_over_records(c, L::sprite_draw_list_end.address, L::map_sprite_table, L::map_sprite_count,
                         MAP_SPRITE_SIZE, L::update_map_sprite.address, recomp::return_point(self, 1)))
    return;
  recomp::guest_return(c);
}

template <class L>
void update_map_sprite(CpuState& c) {
  recomp::function_entry(c, L::update_map_sprite);
  const u32 s = c.esi;
  const u8 flags2 = rd8(c, s + MapSprite::flags2);
  if (const u16 delay = rd16(c, s + MapSprite::delay); delay != 0) {
    wr16(c, s + MapSprite::delay, delay - 1);
    if (!(flags2 & sprite_visible_delay)) return recomp::guest_return(c);
  }
  queue_sprite<L>(c, s);
  if (flags2 & sprite_visible_delay) {
    if (rd16(c, s + MapSprite::delay) != 0) return recomp::guest_return(c);
    if (const u8 hold = rd8(c, s + MapSprite::hold); hold != 0) {
      wr8(c, s + MapSprite::hold, hold - 1);
      return recomp::guest_return(c);
    }
  }
  const u8 ticks = static_cast<u8>(rd8(c, s + MapSprite::ticks) - 1);
  wr8(c, s + MapSprite::ticks, ticks);
  if (ticks != 0) return recomp::guest_return(c);
  wr8(c, s + MapSprite::ticks, rd8(c, s + MapSprite::frames_per_step));
  const u8 flags = rd8(c, s + MapSprite::flags);
  if (flags & sprite_rising) {
    wr16(c, s + MapSprite::y, rd16(c, s + MapSprite::y) - 2);
    const u8 risen = static_cast<u8>(rd8(c, s + MapSprite::rise_count) + 1);
    wr8(c, s + MapSprite::rise_count, risen);
    if (risen == rd8(c, s + MapSprite::rise_limit)) return end_sprite<L>(c, s);
  }
  if (flags & sprite_has_routine) {
    const u8 steps = static_cast<u8>(rd8(c, s + MapSprite::step_count) + 1);
    wr8(c, s + MapSprite::step_count, steps);
    const u8 trigger = rd8(c, s + MapSprite::trigger_step);
    if (trigger != trigger_at_end && trigger == steps) {
      recomp::set_ax(c, rd16(c, s + MapSprite::x));
      recomp::set_bx(c, rd16(c, s + MapSprite::y));
      c.ecx = rd8(c, s + MapSprite::routine_argument);
      return call_at_trigger<L>(c, s);
    }
  }
  advance_frame<L>(c, s);
}

// The Windows copy's second entry, at the trigger step's call: CX takes the
// routine's byte (a 16-bit load), the upper half of ECX stays as it came.
void update_map_sprite_at_trigger(CpuState& c) {
  recomp::function_entry(c, Win::update_map_sprite_at_trigger);
  recomp::set_cx(c, rd8(c, c.esi + MapSprite::routine_argument));
  call_at_trigger<Win>(c, c.esi);
}

KOLV_FOR_BOTH_RELEASES(update_map_sprites)
KOLV_FOR_BOTH_RELEASES(update_map_sprite)

}  // namespace kolv
