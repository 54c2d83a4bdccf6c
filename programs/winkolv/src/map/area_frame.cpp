// The map areas' frame: every area finds its territory's side; a destroyed
// area runs its rebuild countdown, goes on the computer player's list and
// draws its destroyed span; a standing area at half strength or less draws
// its damage; the countdown is formatted as minutes and seconds for the
// debugging display.
#include "map/area_frame.h"

#include "effects/draw_list.h"
#include "map/map_area.h"
#include "map/region_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;

inline constexpr u16 no_strength = 0xFFFF;
// A tile is drawn while its view position lies within this margin left of
// and above the view.
inline constexpr i32 tile_margin = -64;
inline constexpr u32 frames_per_second = 17;
inline constexpr u32 seconds_per_minute = 60;
// The countdown's digits are formatted only for an area whose corner lies
// this close to the view's corner, whatever the view's size.
inline constexpr i16 countdown_width = 256;
inline constexpr i16 countdown_height = 170;
inline constexpr u32 countdown_text_colour = 255;

// Countdown points taken off per frame: 100, or in the Windows copy 100,
// 150 or 50 by the game's speed setting (the link game's own while one
// runs).
template <class L>
u32 countdown_step(CpuState& c) {
  if constexpr (L::is_dos) {
    return 100;
  } else {
    const u8 setting = get(c, L::linked_game_flag) != 0 ? get(c, L::production_rate_link)
                                                        : get(c, L::rate_setting_single);
    return setting == 1 ? 100 : setting == 2 ? 150 : 50;
  }
}

// Whether a tile at view position (x, y) is drawn; the camera and the view
// lie in 32-bit words whose upper halves are 0.
template <class L>
bool tile_visible(CpuState& c, i32 x, i32 y) {
  return x > tile_margin && x < static_cast<i32>(rd32(c, L::view_width.address)) && y > tile_margin &&
         y < static_cast<i32>(rd32(c, L::view_height.address));
}

// One image at a view position through a slot of the render driver's
// table, with every register saved around the call. False when the call
// came back elsewhere.
template <class L>
[[nodiscard]] bool draw_tile(CpuState& c, u32 slot, u16 image, i32 x, i32 y, u32 return_address) {
  recomp::push_all_registers(c);
  c.eax = static_cast<u32>(x);
  c.ebx = static_cast<u32>(y);
  recomp::set_cx(c, image);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + slot), return_address), false);
  recomp::pop_all_registers(c);
  return true;
}

enum FrameSite : u32 { reset_list = 1, find_region, rebuild, draw_span, draw_damage, format_countdown };

// The work on one area, ESI = the area. False when a call came back
// elsewhere.
template <class L>
[[nodiscard]] bool step_area(CpuState& c) {
  static constexpr recomp::Routine self = L::area_frame_step;
  const auto at = [](FrameSite s) { return recomp::return_point(self, s); };
  const u32 area = c.esi;
  if (rd16(c, area + MapArea::x) != free_area) {
    recomp::set_ax(c, rd16(c, area + MapArea::x));
    recomp::set_bx(c, rd16(c, area + MapArea::y));
    GUEST_CALL_OR(c, L::find_region_at_point, at(find_region), false);
    // An area whose corner lies in no territory has no side, as a territory
    // without an owner.
    const u8 owner = c.cf ? no_region_owner : rd8(c, c.esi + Region::owner);
    put(c, L::current_area_side, owner & 3);
    c.esi = area;
    if (rd8(c, area + MapArea::flags) & area_destroyed) {
      const u32 countdown = area_companion<L>(area) + MapAreaCompanion::rebuild_countdown;
      const u8 flags = rd8(c, area + MapArea::flags);
      if (!(flags & area_rebuild_held) && (flags & area_rebuild_armed) && static_cast<i32>(rd32(c, countdown)) >= 0) {
        const u32 left = rd32(c, countdown) - countdown_step<L>(c);
        wr32(c, countdown, left);
        if (static_cast<i32>(left) < 0) GUEST_CALL_OR(c, L::start_area_rebuild, at(rebuild), false);
        c.esi = area;
      }
      if (get(c, L::linked_game_flag) == 0 && get(c, L::current_area_side) == 1 &&
          (rd8(c, area + MapArea::flags) & area_listed)) {
        wr32(c, get(c, L::ai_area_list_end), area);
        put(c, L::ai_area_list_end, get(c, L::ai_area_list_end) + 4);
      }
      const bool along_y = rd16(c, area + MapArea::axis) != 0;
      u32 x = rd16(c, area + MapArea::x), y = rd16(c, area + MapArea::y);
      (along_y ? y : x) += 16;
      u8 count = static_cast<u8>(rd8(c, area + MapArea::span_tiles) - 1);
      const u16 image = static_cast<u16>(get(c, L::destroyed_span_image) + (along_y ? 0 : 1));
      do {
        recomp::service_check(c);
        const i32 sx = static_cast<i32>(x - rd32(c, L::camera_x.address));
        const i32 sy = static_cast<i32>(y - rd32(c, L::camera_y.address));
        const u32 slot = along_y ? driver_slot::draw_image : driver_slot::draw_image_alt;
        if (tile_visible<L>(c, sx, sy) && !draw_tile<L>(c, slot, image, sx, sy, at(draw_span))) return false;
        (rd8(c, area + MapArea::axis) == 0 ? x : y) += 16;
      } while (--count != 0);
    } else {
      const u16 half = rd16(c, area + MapArea::full_strength) >> 1;
      const u16 strength = rd16(c, area + MapArea::strength);
      if (strength != no_strength && static_cast<i16>(strength) <= static_cast<i16>(half))
        GUEST_CALL_OR(c, L::draw_area_damage, at(draw_damage), false);
    }
  }
  c.esi = area;
  GUEST_CALL_OR(c, L::format_area_countdown, at(format_countdown), false);
  return true;
}

}  // namespace

template <class L>
void area_frame_step(CpuState& c) {
  constexpr recomp::Routine self = L::area_frame_step;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::reset_ai_area_list, recomp::return_point(self, reset_list));
  c.esi = L::map_area_table;
  for (c.ecx = L::map_area_count; c.ecx != 0; --c.ecx) {
    recomp::service_check(c);
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    if (!step_area<L>(c)) return;
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c) + MAP_AREA_RECORD_SIZE;
  }
  recomp::guest_return(c);
}

template <class L>
void format_area_countdown(CpuState& c) {
  constexpr recomp::Routine self = L::format_area_countdown;
  recomp::function_entry(c, self);
  const u32 countdown = rd32(c, area_companion<L>(c.esi) + MapAreaCompanion::rebuild_countdown);
  if (get(c, L::debug_countdown_flag) == 0 || countdown == 0xFFFFFFFFu) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  if (static_cast<i32>(countdown) >= 0) {
    const u32 area = c.esi;
    c.eax = countdown;
    c.edx = 0;
    recomp::divide_u32(c, countdown_step<L>(c));
    c.edx = 0;
    recomp::divide_u32(c, frames_per_second);
    c.edx = 0;
    recomp::divide_u32(c, seconds_per_minute);
    const u32 minutes = c.eax, rest = c.edx;
    const u16 sx = static_cast<u16>(rd16(c, area + MapArea::x) - get(c, L::camera_x));
    const u16 sy = static_cast<u16>(rd16(c, area + MapArea::y) - get(c, L::camera_y));
    const auto in_reach = [](u16 x, u16 y) {
      return static_cast<i16>(x) >= 0 && static_cast<i16>(x) < countdown_width && static_cast<i16>(y) >= 0 &&
             static_cast<i16>(y) < countdown_height;
    };
    c.ebp = countdown_text_colour;
    if (in_reach(sx, sy)) {
      recomp::set_ax(c, sx + 8);
      recomp::set_bx(c, sy + 8);
      c.edx = minutes;
      recomp::set_cx(c, 1);
      GUEST_CALL(c, L::format_decimal_32, recomp::return_point(self, 1));
    }
    const u16 rx = static_cast<u16>(sx + 24), ry = static_cast<u16>(sy + 8);
    if (in_reach(rx, ry)) {
      recomp::set_ax(c, rx);
      recomp::set_bx(c, ry);
      c.edx = rest & 0x7F;
      recomp::set_cx(c, 2);
      c.ebp = countdown_text_colour;
      GUEST_CALL(c, L::format_decimal_32, recomp::return_point(self, 2));
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void draw_area_damage(CpuState& c) {
  constexpr recomp::Routine self = L::draw_area_damage;
  recomp::function_entry(c, self);
  const u32 area = c.esi;
  put(c, L::damage_image_phase, 0);
  c.eax = rd16(c, area + MapArea::x) + 16u;
  c.ebx = rd16(c, area + MapArea::y) + 16u;
  GUEST_CALL(c, L::area_damage_tile_count, recomp::return_point(self, 1));
  do {
    recomp::service_check(c);
    const i32 sx = static_cast<i32>(c.eax - rd32(c, L::camera_x.address));
    const i32 sy = static_cast<i32>(c.ebx - rd32(c, L::camera_y.address));
    if (tile_visible<L>(c, sx, sy)) {
      const u16 first = rd16(c, area + MapArea::axis) == 0 ? get(c, L::damage_image_x) : get(c, L::damage_image_y);
      const u16 image = static_cast<u16>(first + get(c, L::damage_image_phase));
      if (!draw_tile<L>(c, driver_slot::draw_image, image, sx, sy, recomp::return_point(self, 2))) return;
    }
    put(c, L::damage_image_phase, get(c, L::damage_image_phase) ^ 1);
    (rd8(c, area + MapArea::axis) == 0 ? c.eax : c.ebx) += 16;
    recomp::set_cl(c, recomp::cl(c) - 1);
  } while (recomp::cl(c) != 0);
  recomp::guest_return(c);
}

template <class L>
void area_damage_tile_count(CpuState& c) {
  recomp::function_entry(c, L::area_damage_tile_count);
  const u32 area = c.esi;
  const u16 length = rd16(c, area + (rd16(c, area + MapArea::axis) == 0 ? MapArea::width : MapArea::height));
  c.ecx = (static_cast<u32>(length) >> 4) - 2;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(area_frame_step)
KOLV_FOR_BOTH_RELEASES(format_area_countdown)
KOLV_FOR_BOTH_RELEASES(draw_area_damage)
KOLV_FOR_BOTH_RELEASES(area_damage_tile_count)

}  // namespace kolv
