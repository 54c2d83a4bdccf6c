// Visuals on a map area: one debris effect at a map point, and the DOS
// copy's five rising sprites scattered around an area's centre.
#include "map/area_terrain.h"
#include "map/map_area.h"
#include "map/map_sprite.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::wr16;
using recomp::wr8;

// The effect's view offset from its map point.
inline constexpr u16 effect_offset_x = 160;
// Both offsets are taken off in 16 bits, so a point nearer the map's edge than this wraps round
// instead of going negative.
inline constexpr u16 effect_offset_y = 92;
inline constexpr u32 effect_entry_step = 10;

// The centre sprites: a seven-frame rising puff.
inline constexpr u32 centre_sprite_count = 5;
inline constexpr u8 centre_shading = 226;
inline constexpr u16 centre_first_image = 473;
// One past the last image: 473 to 479 are the seven frames.
inline constexpr u16 centre_end_image = 480;
inline constexpr u8 centre_frames_per_step = 2;
inline constexpr u8 centre_rise_count = 20;

}  // namespace

// Takes the map point in AX and BX and hands it over through the effect parameter words, with ECX
// = 1. The caller gets all its registers back, so the results are only the effect itself and the
// advanced draw list entry.
template <class L>
void spawn_area_debris_effect(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_area_debris_effect;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_ax(c, recomp::ax(c) - effect_offset_x);
  recomp::set_bx(c, recomp::bx(c) - effect_offset_y);
  put(c, L::effect_point_x, recomp::ax(c));
  put(c, L::effect_point_y, recomp::bx(c));
  put(c, L::effect_param_image, get(c, L::image_base_word));
  put(c, L::effect_param_last_frame, 11);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  c.ecx = 1;
  GUEST_CALL(c, L::spawn_high_bursting_debris_forced, recomp::return_point(self, 1));
  // The entry is moved on after the call, so the spawn still works with the old value.
  put(c, L::object_draw_list_entry, get(c, L::object_draw_list_entry) + effect_entry_step);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the area in ESI and tries to claim five free map sprites, giving each a random place
// around the centre and a random delay. Exists for the DOS layout only, so it is a plain function
// and is absent from the instantiations at the end.
void spawn_area_centre_sprites(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::spawn_area_centre_sprites;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 area = c.esi;
  // Half the width is added to the left edge: x = 320 and width = 96 give 320 + 48 = 368.
  const u16 cx = static_cast<u16>((rd16(c, area + MapArea::width) >> 1) + rd16(c, area + MapArea::x));
  const u16 cy = static_cast<u16>((rd16(c, area + MapArea::height) >> 1) + rd16(c, area + MapArea::y));
  put(c, L::scratch_dword_1, cx);
  put(c, L::scratch_dword_2, cy);
  c.ecx = centre_sprite_count;
  u32 last = 0;
  while (c.ecx != 0) {
    // The count is held in a local because the calls in the loop may leave something else in ECX.
    const u32 count = c.ecx;
    GUEST_CALL(c, L::find_free_map_sprite, recomp::return_point(self, 1));
    c.ecx = count;
    // Carry means no sprite was to be had. Sprites already set up stay as they are, and the
    // closing step that clears the last one's delay is skipped.
    if (c.cf) {
      recomp::pop_all_registers(c);
      return recomp::guest_return(c);
    }
    const u32 s = last = c.edi;
    GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 2));
    // The low five bits give an offset of -16 to 15. With a centre of 368, random bits of 5 give 5
    // - 16 + 368 = 357.
    c.eax = (c.eax & 31) - 16 + get(c, L::scratch_dword_1);
    wr16(c, s + MapSprite::x, recomp::ax(c));
    GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 3));
    c.eax = (c.eax & 31) - 16 + get(c, L::scratch_dword_2);
    wr16(c, s + MapSprite::y, recomp::ax(c));
    wr8(c, s + MapSprite::shading, centre_shading);
    wr16(c, s + MapSprite::first_image, centre_first_image);
    wr16(c, s + MapSprite::end_image, centre_end_image);
    wr8(c, s + MapSprite::ticks, centre_frames_per_step);
    wr8(c, s + MapSprite::frames_per_step, centre_frames_per_step);
    wr8(c, s + MapSprite::repeats, 0);
    wr8(c, s + MapSprite::frame_offset, 0);
    wr8(c, s + MapSprite::flags, sprite_rising);
    wr8(c, s + MapSprite::rise_count, centre_rise_count);
    GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 4));
    // A delay of 0 to 7, drawn separately for each sprite so that they do not all start together.
    c.eax &= 7;
    wr16(c, s + MapSprite::delay, recomp::ax(c));
    c.ecx = count - 1;
    recomp::service_check(c);
  }
  // Reached only after all five sprites were claimed, so `last` is a real record here. Its random
  // delay is replaced by 0, so at least one sprite has no wait.
  wr16(c, last + MapSprite::delay, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_area_debris_effect)

}  // namespace kolv
