// Whether an object taken from a build queue may stand at a map point: in the
// territory of the structure that supplied it and, inside the side's slot
// area, on a free slot; elsewhere on a footprint free of structures, objects,
// region markers and map items, over terrain that allows it.
#include "core_services/object_record.h"
#include "level_loading/placement.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u32 tile_mask = 0xFFF0;
constexpr u8 blocking_mode = 2;          // an object in this mode blocks a site
constexpr u8 never_blocking_type = 2;    // structures of this type never block
constexpr u8 short_front_type = 1;       // its front reaches 8 pixels further down
constexpr u32 structure_front_gap = 17;  // the rectangle ends above the last tile row's bottom
constexpr u32 short_front_gap = 9;
constexpr u32 object_rounding = 7;
constexpr u32 slot_column_width = 64;
constexpr i16 slot_top_row_end = 31;
constexpr i16 slot_bottom_row_start = 81;
// The background colour the computer player's slot placement sets.
constexpr u8 slot_background_red = 40, slot_background_green = 0, slot_background_blue = 40;

// The camera as a dword, the way the placement code reads it.
template <class L>
u32 camera_x32(CpuState& c) {
  return rd32(c, L::camera_x.address);
}
template <class L>
u32 camera_y32(CpuState& c) {
  return rd32(c, L::camera_y.address);
}

// The four corners of the box at (x, y), in the order the tests take them.
struct Corner {
  u32 dx, dy;
};
constexpr Corner box_corners[] = {
    {0, 0}, {placement_box_size, 0}, {0, placement_box_size}, {placement_box_size, placement_box_size}};

// Tests the four corners of the box at (x, y) against the rectangle in EAX,
// EBX, ECX, EDX; whether one lies inside (CF of the last test) and whether
// the routine goes on.
template <class L>
[[nodiscard]] bool any_corner_inside(CpuState& c, recomp::Routine self, u32 x, u32 y, u32 left, u32 top,
                                     u32 right, u32 bottom, bool& inside) {
  inside = false;
  u32 site = 1;
  for (const Corner& k : box_corners) {
    c.esi = x + k.dx;
    c.edi = y + k.dy;
    c.eax = left;
    c.ebx = top;
    c.ecx = right;
    c.edx = bottom;
    GUEST_CALL_OR(c, L::point_in_rectangle, return_point(self, site++), false);
    if (c.cf) {
      inside = true;
      return true;
    }
  }
  return true;
}

}  // namespace

template <class L>
void select_placement_slot(CpuState& c) {
  recomp::function_entry(c, L::select_placement_slot);
  const bool left = static_cast<i16>(recomp::ax(c)) < static_cast<i16>(slot_column_width);
  const i16 dy = static_cast<i16>(recomp::bx(c));
  const int row = dy < slot_top_row_end ? 0 : dy < slot_bottom_row_start ? 1 : 2;
  // Rows top to bottom; the left column first.
  constexpr u16 slots[2][3] = {{3, 5, 0}, {1, 4, 2}};
  recomp::set_cx(c, slots[left ? 0 : 1][row]);
  recomp::guest_return(c);
}

template <class L>
void object_in_box(CpuState& c) {
  constexpr recomp::Routine self = L::object_in_box;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 left = c.eax, top = c.ebx;
  for (u32 index = 0; index < OBJECT_COUNT; ++index) {
    const u32 object = object_record<L>(index);
    if ((rd8(c, object + ObjectRecord::side_flags) & present_on_map) != 0 &&
        rd8(c, object + ObjectRecord::mode) == blocking_mode) {
      const u32 x = (rd16(c, object + ObjectRecord::x) + object_rounding) & tile_mask;
      const u32 y = (rd16(c, object + ObjectRecord::y) + object_rounding) & tile_mask;
      bool inside = false;
      if (!any_corner_inside<L>(c, self, x, y, left, top, left + placement_box_size, top + placement_box_size,
                                inside))
        return;
      if (inside) {
        recomp::pop_all_registers(c);
        c.cf = 1;
        return recomp::guest_return(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void structure_in_box(CpuState& c) {
  constexpr recomp::Routine self = L::structure_in_box;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 x = c.eax, y = c.ebx;
  for (u32 index = 0; index < STRUCTURE_COUNT; ++index) {
    const u32 structure = L::structure_records + index * STRUCTURE_RECORD_SIZE;
    const u8 type = rd8(c, structure + StructureRecord::type_index);
    if (type != free_structure && type != never_blocking_type) {
      put(c, L::structure_test_type, type);
      const u32 type_record = structure_type_record<L>(type);
      const u32 width = rd8(c, type_record + StructureTypeRecord::width) * 16u;
      const u32 height = rd8(c, type_record + StructureTypeRecord::height) * 16u -
                         (type == short_front_type ? short_front_gap : structure_front_gap);
      const u32 left = rd16(c, structure + StructureRecord::x), top = rd16(c, structure + StructureRecord::y);
      wr32(c, L::structure_test_rectangle + 0, width);
      wr32(c, L::structure_test_rectangle + 4, height);
      wr32(c, L::structure_test_rectangle + 8, left);
      wr32(c, L::structure_test_rectangle + 12, top);
      bool inside = false;
      if (!any_corner_inside<L>(c, self, x, y, left, top, left + width, top + height, inside)) return;
      if (inside) {
        recomp::pop_all_registers(c);
        c.cf = 1;
        return recomp::guest_return(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void check_placement_site(CpuState& c) {
  constexpr recomp::Routine self = L::check_placement_site;
  recomp::function_entry(c, self);
  // The territory: the one of the structure that supplied the object.
  recomp::push_all_registers(c);
  put(c, L::placement_in_slot_area, 0);
  const u32 tx = c.eax & tile_mask, ty = c.ebx & tile_mask;
  put(c, L::placement_test_point_x, tx);
  put(c, L::placement_test_point_y, ty);
  c.eax = tx;
  c.ebx = ty;
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
  const u32 side = get(c, L::computer_placement_test) != 0 ? 0u : get(c, L::local_player_side);
  const bool other_region = c.esi != rd32(c, L::side_placing_region + 4 * side);
  recomp::pop_all_registers(c);
  if (other_region) {
    c.cf = 1;
    return recomp::guest_return(c);
  }

  const u32 vx = c.eax - camera_x32<L>(c), vy = c.ebx - camera_y32<L>(c);
  push32(c, vx);
  push32(c, vy);
  put(c, L::placement_kind, recomp::dl(c));
  put(c, L::placement_image, recomp::cx(c));
  recomp::push_all_registers(c);  // the test frame
  const u16 corner_x = get(c, L::slot_area_corner_x), corner_y = get(c, L::slot_area_corner_y);
  c.esi = tx;
  c.edi = ty;
  c.eax = corner_x;
  c.ebx = corner_y;
  c.ecx = corner_x + slot_area_width;
  c.edx = corner_y + slot_area_site_height;
  GUEST_CALL(c, L::point_in_rectangle, return_point(self, 2));

  if (c.cf) {
    // In the slot area: the slot under the point.
    put(c, L::placement_in_slot_area, 1);
    recomp::set_ax(c, tx - corner_x);
    recomp::set_bx(c, ty - corner_y);
    GUEST_CALL(c, L::select_placement_slot, return_point(self, 3));
    put(c, L::working_point_z, recomp::cx(c));
    u16 px = 0, py = 0;
    slot_position<L>(c, recomp::cx(c), px, py);
    put(c, L::placement_result_x, px);
    put(c, L::placement_result_y, py);
    recomp::push_all_registers(c);  // the slot frame
    c.eax = px;
    c.ebx = py;
    GUEST_CALL(c, L::object_in_box, return_point(self, 4));
    const bool refused = c.cf || get(c, L::computer_placement_test) == 0;
    recomp::pop_all_registers(c);
    recomp::pop_all_registers(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
    if (refused) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::push_all_registers(c);
    recomp::set_al(c, 0);
    recomp::set_bh(c, slot_background_red);
    recomp::set_bl(c, slot_background_green);
    recomp::set_cl(c, slot_background_blue);
    GUEST_CALL(c, L::set_background_colour, return_point(self, 5));
    recomp::pop_all_registers(c);
    put(c, L::placement_result_x, recomp::ax(c));
    put(c, L::placement_result_y, recomp::bx(c));
    c.cf = 0;
    return recomp::guest_return(c);
  }

  // Elsewhere: the footprint must be free and its terrain allow it.
  recomp::pop_all_registers(c);
  c.esp += 8;  // the view point
  c.eax = tx;
  c.ebx = ty;
  // Each test that hits refuses the site with EAX, EBX = the test point.
  const auto refuse = [&c] {
    c.cf = 1;
    recomp::guest_return(c);
  };
  GUEST_CALL(c, L::structure_in_box, return_point(self, 6));
  if (c.cf) return refuse();
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::object_in_box, return_point(self, 7));
  recomp::pop_all_registers(c);
  if (c.cf) return refuse();
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::find_region_marker_near_point, return_point(self, 8));
  recomp::pop_all_registers(c);
  if (c.cf) return refuse();
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::find_map_item_touching_tile_square, return_point(self, 9));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (c.cf) return refuse();
  put(c, L::probe_terrain_table, L::placement_terrain_table);
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::probe_footprint, return_point(self, 10));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (c.cf) return refuse();
  put(c, L::placement_result_x, recomp::ax(c));
  put(c, L::placement_result_y, recomp::bx(c));
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(select_placement_slot)
KOLV_FOR_BOTH_RELEASES(object_in_box)
KOLV_FOR_BOTH_RELEASES(structure_in_box)
KOLV_FOR_BOTH_RELEASES(check_placement_site)

}  // namespace kolv
