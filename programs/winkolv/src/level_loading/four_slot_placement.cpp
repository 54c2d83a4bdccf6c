// The DOS release's older placement test. It asks what the ordinary site test
// asks (the territory, objects and region markers under the footprint), then
// accepts a point in one of four slot rectangles of the start area and leaves
// every other point to the terrain under the footprint. The game reaches it
// only through a code address in its data.
#include "level_loading/four_slot_placement.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::return_point;

namespace {

using L = Dos;
constexpr u32 four_slot_tile_mask = 0xFFF0;

}  // namespace

void check_placement_site_four_slots(CpuState& c) {
  constexpr recomp::Routine self = L::check_placement_site_four_slots;
  recomp::function_entry(c, self);
  c.eax &= four_slot_tile_mask;
  c.ebx &= four_slot_tile_mask;
  const auto refuse = [&c] {
    c.cf = 1;
    recomp::guest_return(c);
  };

  // The territory of the structure that supplied the object; the search's
  // carry is not looked at, only the record it leaves in ESI.
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
  const u32 side = get(c, L::computer_placement_test) != 0 ? 0u : get(c, L::local_player_side);
  const bool other_region = c.esi != rd32(c, L::side_placing_region + 4 * side);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (other_region) return refuse();

  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::object_in_box, return_point(self, 2));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (c.cf) return refuse();

  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::find_region_marker_near_point, return_point(self, 3));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (c.cf) return refuse();

  // The computer player needs no slot and no terrain test.
  if (get(c, L::computer_placement_test) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }

  GUEST_CALL(c, L::find_start_area_slot, return_point(self, 4));
  if (!c.cf) return recomp::guest_return(c);

  recomp::set_cl(c, four_slot_terrain_count);
  put(c, L::terrain_table_pointer, L::placement_terrain_table);
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::test_footprint_terrain, return_point(self, 5));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ecx = 0xFFFFFFFF;
  recomp::guest_return(c);
}

void find_start_area_slot(CpuState& c) {
  constexpr recomp::Routine self = L::find_start_area_slot;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax &= 0xFFFF;
  c.ebx &= 0xFFFF;
  put(c, L::slot_test_point_x, recomp::ax(c));
  put(c, L::slot_test_point_y, recomp::bx(c));
  c.esi = c.eax;
  c.edi = c.ebx;

  const u16 corner_x = get(c, L::start_area_corner_x), corner_y = get(c, L::start_area_corner_y);
  c.eax = corner_x;
  c.ebx = corner_y;
  c.ecx = c.eax + four_slot_area_width;
  c.edx = c.ebx + four_slot_area_height;
  GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1));
  const auto refuse = [&c] {
    recomp::pop_all_registers(c);
    c.cf = 1;
    recomp::guest_return(c);
  };
  if (!c.cf) return refuse();

  recomp::set_ax(c, get(c, L::slot_test_point_x) - corner_x);
  recomp::set_bx(c, get(c, L::slot_test_point_y) - corner_y);
  push32(c, c.esi);
  push32(c, c.edi);
  c.esi = c.eax;
  c.edi = c.ebx;
  GUEST_CALL(c, L::find_slot_rectangle, return_point(self, 2));
  c.edi = pop32(c);
  c.esi = pop32(c);
  if (recomp::cx(c) == no_slot_rectangle) return refuse();

  recomp::pop_all_registers(c);
  recomp::set_cx(c, get(c, L::working_point_x));
  c.cf = 0;
  recomp::guest_return(c);
}

void find_slot_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::find_slot_rectangle;
  recomp::function_entry(c, self);
  put(c, L::working_point_x, 0);
  c.ebp = L::slot_rectangles;
  for (;;) {
    recomp::set_ax(c, rd16(c, c.ebp + 0));
    recomp::set_bx(c, rd16(c, c.ebp + 2));
    recomp::set_cx(c, rd16(c, c.ebp + 4));
    recomp::set_dx(c, rd16(c, c.ebp + 6));
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1));
    if (c.cf) {
      recomp::set_cx(c, get(c, L::working_point_x));
      return recomp::guest_return(c);
    }
    c.ebp += slot_rectangle_size;
    const u16 next = static_cast<u16>(get(c, L::working_point_x) + 1);
    put(c, L::working_point_x, next);
    if (next == four_slot_count) {
      c.ecx |= no_slot_rectangle;
      recomp::set_logic_flags(c, c.ecx, 4);
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
}

}  // namespace kolv
