// The step of a shot in one frame: along its line by its speed, its flight
// kind or the plain flight with its height profile, and at the end of its
// flight the impact and the freeing of its record.
#include "shots/shot_update.h"

#include "map/map_area.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Walks the table of shots and steps each one in use. The step works on shared guest variables:
// shot_step_x and shot_step_y start at the record's position, the step routine moves them, and
// range, flight kind or terrain may then end the flight at that point. Shots of a special kind are
// handed to that kind's routine; the others are tested against the terrain, stored and drawn here.
// Ending a flight applies the impact, frees the record and returns from the guest routine as well,
// so nothing may run after it.
inline constexpr u32 driver_draw_sprite = 7;  // the drawing table's slot
inline constexpr u16 impact_offset_x = 12, impact_offset_y = 24;
// Both thresholds are tested on damage as a signed byte: 50 scatters nothing, 51 scatters once
// with 1, 100 scatters twice with 50 and 0, and 128 or more counts as negative and scatters
// nothing.
inline constexpr i8 scatter_threshold = 50;
inline constexpr i8 second_scatter_threshold = 100;
// Terrain codes on which a strong impact scatters nothing.
inline constexpr u8 no_scatter_terrain[] = {9, 42, 38, 40, 39, 29};

// Each name numbers one call made within update_shot and selects its return address; end_flight
// shares the numbers because it runs inside the same guest routine. The values follow from the
// order, so a name inserted in the middle renumbers those after it.
enum Site : u32 {
  near_objects = 1,
  stepper,
  flight_kind,
  dodge_after_kind,
  tile_cell,
  side_routine,
  height,
  draw,
  puff,
  dodge,
  direct_impact,
  map_item,
  map_item_mark,
  impact,
  impact_mark,
  first_scatter,
  second_scatter,
};

template <class L>
recomp::u32 at(Site site) {
  return recomp::return_point(L::update_shot, site);
}

// The impact where the flight ended, and the freeing of the record.
template <class L>
void end_flight(CpuState& c, u32 s) {
  // The flag is down for the main impact, raised for the scattered ones and lowered again before
  // the record is freed.
  put(c, L::effects_off_flag, 0);
  recomp::set_ax(c, get(c, L::shot_step_x));
  recomp::set_bx(c, get(c, L::shot_step_y));
  const u8 flags = rd8(c, s + Shot::flags);
  const u8 damage = rd8(c, s + Shot::damage);
  if ((flags & shot_flags::sound_4) != 0) {
    // This branch hits at the exact point with half the damage, 81 giving 40, and neither marks a
    // structure nor scatters.
    recomp::set_dl(c, damage >> 1);
    const u32 kept[] = {c.ebp, c.eax, c.ebx, c.edx};
    for (const u32 r : kept) recomp::push32(c, r);
    put(c, L::impact_from_shot_flag, 255);
    put(c, L::impact_sound_off, 1);
    GUEST_CALL(c, L::apply_impact_at_point, at<L>(direct_impact));
    put(c, L::impact_from_shot_flag, 0);
    put(c, L::impact_sound_off, 0);
    c.edx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
  } else {
    recomp::set_ax(c, c.eax - impact_offset_x);
    recomp::set_bx(c, c.ebx - impact_offset_y);
    recomp::set_dl(c, damage);
    const u32 kept[] = {c.eax, c.ebx, c.edx};
    for (const u32 r : kept) recomp::push32(c, r);
    // With flight mode 1 the saved point and damage are back in the registers before the structure
    // mark is called. In the other branch the mark runs first, on the registers the impact left
    // and with impact_from_shot_flag still at 255.
    if (rd8(c, s + Shot::flight_mode) == 1) {
      GUEST_CALL(c, L::place_impact_map_item, at<L>(map_item));
      c.edx = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
      GUEST_CALL(c, L::mark_struck_structure_region, at<L>(map_item_mark));
    } else {
      put(c, L::impact_from_shot_flag, 255);
      GUEST_CALL(c, L::apply_impact_at_point, at<L>(impact));
      GUEST_CALL(c, L::mark_struck_structure_region, at<L>(impact_mark));
      put(c, L::impact_from_shot_flag, 0);
      c.edx = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
      if (static_cast<i8>(damage) > scatter_threshold) {
        const u8 code = rd8(c, get(c, L::impact_cell_ptr)) & 0x7F;
        bool scatters = true;
        for (const u8 none : no_scatter_terrain) scatters = scatters && code != none;
        if (scatters) {
          put(c, L::effects_off_flag, 1);
          recomp::set_dl(c, damage - scatter_threshold);
          GUEST_CALL(c, L::apply_scattered_impact, at<L>(first_scatter));
          if (static_cast<i8>(damage - second_scatter_threshold) >= 0) {
            recomp::set_dl(c, damage - second_scatter_threshold);
            GUEST_CALL(c, L::apply_scattered_impact, at<L>(second_scatter));
          }
        }
      }
    }
  }
  put(c, L::effects_off_flag, 0);
  // Freed last, because the code above still reads the record's flags, damage and flight mode.
  wr16(c, s + Shot::x, free_shot);
  recomp::guest_return(c);
}

// The flight kind that steps the shot, or none for the plain flight.
template <class L>
recomp::Routine flight_kind_of(CpuState& c, u32 s) {
  // The order of the tests decides: a shot with both the trail and the sound_4 flag flies as a
  // trail shot, yet its impact still takes the sound_4 branch.
  const u8 flags = rd8(c, s + Shot::flags);
  if ((flags & shot_flags::trail) != 0) return L::step_trail_shot;
  if ((flags & shot_flags::sound_4) != 0) return L::step_shot_with_sound_4;
  if (rd8(c, s + Shot::flight_mode) == 1) return L::step_shot_with_sound_5;
  return recomp::Routine{0};
}

}  // namespace

template <class L>
void update_all_shots(CpuState& c) {
  constexpr recomp::Routine self = L::update_all_shots;
  recomp::function_entry(c, self);
  c.ebp = L::shot_table;
  for (c.ecx = SHOT_COUNT; c.ecx != 0; --c.ecx, c.ebp += SHOT_RECORD_SIZE) {
    if (rd16(c, c.ebp + Shot::x) != free_shot) {
      // The step overwrites CX and other registers, so the record pointer and the loop count are
      // kept on the guest stack and popped in reverse order.
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      GUEST_CALL(c, L::update_shot, recomp::return_point(self, 1));
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void update_shot(CpuState& c) {
  recomp::function_entry(c, L::update_shot);
  const u32 s = c.ebp;
  const u16 x = rd16(c, s + Shot::x), y = rd16(c, s + Shot::y);
  // The cell number packs 128-unit columns and rows into one byte: x 300 and y 520 give 2 + (4 <<
  // 4) = 66.
  wr8(c, s + Shot::coarse_cell, (x >> 7) + ((y >> 7) << 4));
  GUEST_CALL(c, L::start_state_43_near_shot, at<L>(near_objects));
  put(c, L::shot_step_x, x);
  put(c, L::shot_prev_x, x);
  put(c, L::shot_step_y, y);
  put(c, L::shot_prev_y, y);
  // The step classes are even, and twice the class is the byte offset of its
  // routine in the table; the class is taken as the record holds it.
  const u8 step_class = rd8(c, s + Shot::step_class);
  GUEST_CALL_INDIRECT(c, rd32(c, L::shot_step_routine_table + 2u * step_class), at<L>(stepper));
  if (c.zf) return end_flight<L>(c, s);

  const i32 dx = static_cast<i16>(get(c, L::shot_step_x) - rd16(c, s + Shot::origin_x));
  const i32 dy = static_cast<i16>(get(c, L::shot_step_y) - rd16(c, s + Shot::origin_y));
  const u32 range = 8u * rd8(c, s + Shot::range);
  // Squares are compared to avoid a root, and reaching the range exactly ends the flight: range 10
  // means 80 units, and an offset of (48, 64) gives 2304 + 4096 = 6400, which is 80 squared. The
  // sum is unsigned because two squares of 16-bit offsets can reach 2^31.
  if (static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) >= range * range) return end_flight<L>(c, s);

  const recomp::Routine kind = flight_kind_of<L>(c, s);
  if (kind.exists()) {
    GUEST_CALL(c, kind, at<L>(flight_kind));
    // Carry from the kind's routine means the flight is over. Otherwise the step finishes here,
    // without the terrain test, the position store and the drawing below.
    if (c.cf) return end_flight<L>(c, s);
    GUEST_CALL(c, L::make_objects_dodge_shot, at<L>(dodge_after_kind));
    return recomp::guest_return(c);
  }

  // Plain flight: the height profile gives the shot's clearance over the
  // terrain.
  if (static_cast<i16>(rd16(c, s + Shot::profile_countdown)) < 0) {
    // The countdown is signed: at 0 the current profile byte still holds, and only below 0 is it
    // reloaded and the pointer moved on one byte.
    wr16(c, s + Shot::profile_countdown, rd16(c, s + Shot::profile_step));
    wr32(c, s + Shot::profile_ptr, rd32(c, s + Shot::profile_ptr) + 1);
  }
  const u8 p = rd8(c, rd32(c, s + Shot::profile_ptr));
  // A smaller profile byte means more height: p 4 with base height 10 gives (12 >> 1) + 10 = 16.
  // Terrain of height 16 is then still cleared, and 17 ends the flight.
  const u8 clearance = static_cast<u8>((static_cast<u8>(16 - p) >> 1) + rd8(c, s + Shot::base_height));
  recomp::set_ax(c, get(c, L::shot_step_x));
  recomp::set_bx(c, get(c, L::shot_step_y));
  GUEST_CALL(c, L::tile_cell_address, at<L>(tile_cell));
  if (rd8(c, L::terrain_height_table + terrain_code(c, c.esi + MAP_LAYER_SIZE)) > clearance) {
    // The record holds the point of impact while the impact routines run; end_flight then replaces
    // x with the free mark.
    wr16(c, s + Shot::x, get(c, L::shot_step_x));
    wr16(c, s + Shot::y, get(c, L::shot_step_y));
    return end_flight<L>(c, s);
  }
  // The phase of the frame sequence (its word of animation phases).
  const u16 phase = get(c, L::blink_counter);
  const u8 v = static_cast<u8>(p + phase);
  c.ebx = rd8(c, s + Shot::side_bits) & 3;
  recomp::set_cx(c, v);
  recomp::push32(c, c.ecx);
  GUEST_CALL_INDIRECT(c, rd32(c, L::player_routine_table + 4 * c.ebx), at<L>(side_routine));
  c.ecx = recomp::pop32(c);
  recomp::set_cx(c, v);
  GUEST_CALL(c, L::compute_shot_height_and_shade, at<L>(height));
  const u8 flags = rd8(c, s + Shot::flags);
  u32 image = L::plain_shot_image;
  // These changes must follow compute_shot_height_and_shade, whose results they adjust. The two
  // doublings add up, so a shot with both flags is drawn at four times the size.
  if ((flags & shot_flags::animated) != 0) {
    put(c, L::sprite_draw_shade, 0);
    put(c, L::sprite_draw_size, static_cast<u16>(get(c, L::sprite_draw_size) << 1));
    image = L::animated_shot_image_base + phase;
  }
  if ((flags & shot_flags::double_size) != 0)
    put(c, L::sprite_draw_size, static_cast<u16>(get(c, L::sprite_draw_size) << 1));
  const u16 step_x = get(c, L::shot_step_x), step_y = get(c, L::shot_step_y);
  wr16(c, s + Shot::x, step_x);
  wr16(c, s + Shot::y, step_y);
  recomp::set_ax(c, step_x - get(c, L::camera_x));
  recomp::set_bx(c, step_y - get(c, L::camera_y));
  const u32 kept[] = {c.eax, c.ebx, c.ebp};
  for (const u32 r : kept) recomp::push32(c, r);
  recomp::set_cx(c, image);
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * driver_draw_sprite), at<L>(draw));
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  const u8 now = rd8(c, s + Shot::flags);
  if ((now & shot_flags::puff) != 0) {
    // The flags are read again after the calls above, and the puff flag is cleared so that one
    // request draws one puff.
    wr8(c, s + Shot::flags, now & ~shot_flags::puff);
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::draw_shot_smoke_puff, at<L>(puff));
    c.ebp = recomp::pop32(c);
  }
  GUEST_CALL(c, L::make_objects_dodge_shot, at<L>(dodge));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_all_shots)
KOLV_FOR_BOTH_RELEASES(update_shot)

}  // namespace kolv
