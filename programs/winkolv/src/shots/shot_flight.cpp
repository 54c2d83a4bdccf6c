// The flight kinds of shots: the trail-leaving shots and the two kinds with
// a looping sound. Each frame they advance the shot's animation and speed,
// test the terrain under its new point and draw it there.
#include "shots/shot_flight.h"

#include "map/map_area.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u8 ramp_limit = 239;
inline constexpr u8 ramp_step = 16;
// Shots with a marked trail lay it in their first frames only.
inline constexpr i16 marked_trail_frames = 5;
inline constexpr u16 marked_trail_request = 42;
inline constexpr u16 puff_offset_x = 6, puff_offset_y = 4;

// The animation frame and the speed ramp move on each frame.
void advance_frame_and_ramp(CpuState& c, u32 s) {
  wr8(c, s + Shot::profile_ptr, (rd8(c, s + Shot::profile_ptr) + 1) & 3);
  const u8 ramp = rd8(c, s + Shot::speed_ramp);
  if (ramp <= ramp_limit) wr8(c, s + Shot::speed_ramp, ramp + ramp_step);
}

// Moves the record to the step point and tests the terrain there against
// the shot's height: `struck` when the terrain is higher.
template <class L>
[[nodiscard]] bool reach_step_point(CpuState& c, u32 s, u32 return_address, bool& struck) {
  const u16 x = get(c, L::shot_step_x), y = get(c, L::shot_step_y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_CALL_OR(c, L::tile_cell_address, return_address, false);
  const u8 height = rd8(c, L::terrain_height_table + terrain_code(c, c.esi + MAP_LAYER_SIZE));
  struck = rd8(c, s + Shot::base_height) < height;
  wr16(c, s + Shot::x, x);
  wr16(c, s + Shot::y, y);
  return true;
}

// Loads the view point of the step point into AX, BX and the drawing size.
template <class L>
void load_view_point(CpuState& c) {
  recomp::set_ax(c, get(c, L::shot_step_x) - get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::shot_step_y) - get(c, L::camera_y));
}

// Draws image CX at the view point in AX, BX; the callers keep EAX, EBX and
// EBP around it.
template <class L>
[[nodiscard]] bool draw_at_view_point(CpuState& c, u32 return_address) {
  const u32 kept[] = {c.eax, c.ebx, c.ebp};
  for (const u32 r : kept) recomp::push32(c, r);
  GUEST_CALL_OR(c, L::draw_sprite_at_view_point, return_address, false);
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  return true;
}

enum class SoundingSite : u32 { on_screen = 1, tile_cell, draw };

// The two shot kinds with a looping sound: one step with their event kind
// and image base.
template <class L>
void step_sounding_shot(CpuState& c, recomp::Routine self, u8 event_kind, u32 image_base) {
  recomp::function_entry(c, self);
  const auto at = [self](SoundingSite site) { return recomp::return_point(self, static_cast<u32>(site)); };
  const u32 s = c.ebp;
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, s + Shot::x));
  recomp::set_bx(c, rd16(c, s + Shot::y));
  GUEST_CALL(c, L::is_on_screen, at(SoundingSite::on_screen));
  if (!c.cf) {
    put(c, L::combat_event_kind, event_kind);
    put(c, L::combat_event_word, static_cast<u16>(get(c, L::on_screen_view_x)));
  }
  recomp::pop_all_registers(c);
  advance_frame_and_ramp(c, s);
  wr16(c, s + Shot::flight_frames, rd16(c, s + Shot::flight_frames) + 1);
  bool struck = false;
  if (!reach_step_point<L>(c, s, at(SoundingSite::tile_cell), struck)) return;
  if (struck) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  load_view_point<L>(c);
  c.ecx = rd32(c, s + Shot::profile_ptr) + image_base;
  put(c, L::sprite_draw_size, 1);
  c.edx = rd8(c, s + Shot::heading);
  c.esi = c.edx ^ 0xFFu;
  put(c, L::sprite_draw_shade, c.esi);
  if (!draw_at_view_point<L>(c, at(SoundingSite::draw))) return;
  // A drawn shot flies on, whatever flag the drawing leaves.
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void step_trail_shot(CpuState& c) {
  constexpr recomp::Routine self = L::step_trail_shot;
  recomp::function_entry(c, self);
  enum Site : u32 { trail = 1, tile_cell, side_routine, draw, puff };
  const u32 s = c.ebp;
  advance_frame_and_ramp(c, s);
  const u8 flags = rd8(c, s + Shot::flags);
  const u16 frames = rd16(c, s + Shot::flight_frames);
  bool lay_trail = true;
  if ((flags & shot_flags::trail_image) != 0) {
    put(c, L::working_point_x, marked_trail_request);
    lay_trail = static_cast<i16>(frames) < marked_trail_frames;
    if (lay_trail) put(c, L::working_point_y, rd8(c, s + Shot::heading));
  } else {
    put(c, L::working_point_x, 0);
  }
  if (lay_trail) GUEST_CALL(c, L::spawn_shot_trail, recomp::return_point(self, trail));
  wr16(c, s + Shot::flight_frames, frames + 1);
  bool struck = false;
  if (!reach_step_point<L>(c, s, recomp::return_point(self, tile_cell), struck)) return;
  if (struck) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  load_view_point<L>(c);
  if ((flags & shot_flags::trail_image) != 0) {
    c.ecx = L::trail_shot_image_a;
  } else if ((flags & shot_flags::trail_choice) != 0) {
    c.ecx = L::trail_shot_image_b;
  } else {
    c.ecx = rd32(c, s + Shot::profile_ptr) + L::trail_shot_image_base;
  }
  put(c, L::sprite_draw_size, 1);
  c.edx = rd8(c, s + Shot::heading);
  c.esi = c.edx ^ 0xFFu;
  recomp::push_all_registers(c);
  c.ebx = rd8(c, s + Shot::side_bits) & 3;
  GUEST_CALL_INDIRECT(c, rd32(c, L::player_routine_table + 4 * c.ebx), recomp::return_point(self, side_routine));
  recomp::pop_all_registers(c);
  put(c, L::sprite_draw_shade, c.esi);
  if (!draw_at_view_point<L>(c, recomp::return_point(self, draw))) return;
  const u8 now = rd8(c, s + Shot::flags);
  if ((now & shot_flags::puff) != 0) {
    wr8(c, s + Shot::flags, now & ~shot_flags::puff);
    put(c, L::shot_prev_x, static_cast<u16>(get(c, L::shot_prev_x) + puff_offset_x));
    put(c, L::shot_prev_y, static_cast<u16>(get(c, L::shot_prev_y) + puff_offset_y));
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::draw_shot_smoke_puff, recomp::return_point(self, puff));
    c.ebp = recomp::pop32(c);
  }
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void step_shot_with_sound_4(CpuState& c) {
  step_sounding_shot<L>(c, L::step_shot_with_sound_4, 4, L::sounding_shot_4_image_base);
}

template <class L>
void step_shot_with_sound_5(CpuState& c) {
  step_sounding_shot<L>(c, L::step_shot_with_sound_5, 5, L::sounding_shot_5_image_base);
}

KOLV_FOR_BOTH_RELEASES(step_trail_shot)
KOLV_FOR_BOTH_RELEASES(step_shot_with_sound_4)
KOLV_FOR_BOTH_RELEASES(step_shot_with_sound_5)

}  // namespace kolv
