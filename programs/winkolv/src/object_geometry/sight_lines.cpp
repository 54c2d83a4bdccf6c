// A sight line runs through the tile grid in three dimensions, from the
// looker to the target, x and y in tiles and z in the units of the terrain
// height table; a cell whose height rises above the line's height there
// blocks it. The five entries differ only in how they find the two ends.
#include "object_geometry/sight_lines.h"

#include "core_services/object_record.h"
#include "display_driver/driver.h"
#include "map/map_area.h"
#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"
#include "object_geometry/line_stepping.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 OBJECT_CELL = 16;  // the object's tile-map cell
constexpr u16 marker_image = 1254;
constexpr u16 windows_image_offset = 11;
constexpr u8 walkable_codes[] = {7, 51, 23};

template <class L>
constexpr u32 sight_steps[3] = {L::step_sight_line_x_major.address, L::step_sight_line_y_major.address,
                                L::step_sight_line_z_major.address};

constexpr u16 to_tile(u16 v) { return (v + 8) & 0xFFF0; }

template <class L>
u8 terrain_at_tile(CpuState& c, u16 column, u16 row) {
  return rd8(c, terrain_layer<L>() + static_cast<u32>(row) * MAP_COLUMNS + column) & 0x7F;
}

// Sets up the line in the block and walks it; `blocked` tells whether a cell
// rose above it. Whether the routine goes on.
template <class L>
[[nodiscard]] bool walk_sight_line(CpuState& c, bool& blocked) {
  constexpr recomp::Routine body = L::check_line_of_sight;
  blocked = false;
  GUEST_CALL_OR(c, L::set_up_sight_line, return_point(body, 10), false);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  put(c, L::working_point_z, recomp::cx(c));
  const u16 count = get(c, L::sight_line_step_count);
  for (u16 n = 0; n < count; ++n, recomp::service_check(c)) {
    GUEST_GO_ON_OR(recomp::call_guest_indirect(c, get(c, L::sight_step_routine), return_point(body, 11)), false);
    const u16 x = get(c, L::sight_line_start_x);
    const u16 y = get(c, L::sight_line_start_y);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    GUEST_CALL_OR(c, L::mark_sight_line_cell, return_point(body, 12), false);
    const u8 height = rd8(c, get(c, L::sight_table_pointer) + terrain_at_tile<L>(c, x, y));
    if (static_cast<i8>(height) > static_cast<i8>(get(c, L::sight_line_start_z))) {
      blocked = true;
      return true;
    }
  }
  return true;
}

// The point of object `record` into the block's point at `point`.
template <class L>
[[nodiscard]] bool object_point(CpuState& c, recomp::Routine self, u32 site, u32 record, u32 point) {
  c.ebp = record;
  c.ebx = point;
  return recomp::call_guest(c, L::get_object_point_with_terrain, return_point(self, site));
}

// An entry: every register kept; `ends` fills the block's end points and
// tells whether the target stands on raised ground (blocked at once).
template <class L, class Ends>
void check_sight(CpuState& c, recomp::Routine self, Ends ends) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  bool blocked = false;
  if (!ends(c, blocked)) return;
  if (!blocked && !walk_sight_line<L>(c, blocked)) return;
  recomp::pop_all_registers(c);
  c.cf = blocked;
  recomp::guest_return(c);
}

// The map-item and mover entries: the looker's point, and the target's
// point rounded to its tile with height 0, unless that tile is raised.
template <class L>
void check_sight_to_record(CpuState& c, recomp::Routine self, u32 table, u32 size) {
  check_sight<L>(c, self, [self, table, size](CpuState& c, bool& raised) {
    const u32 looker = object_record<L>(recomp::al(c));
    const u32 target = table + recomp::ah(c) * size;
    if (!object_point<L>(c, self, 1, looker, L::sight_line_start_x.address)) return false;
    const u16 x = to_tile(rd16(c, target));
    const u16 y = to_tile(rd16(c, target + 2));
    put(c, L::sight_line_end_x, x);
    put(c, L::sight_line_end_y, y);
    c.eax = x;
    c.ebx = y;
    GUEST_CALL_OR(c, L::tile_cell_address, return_point(self, 2), false);
    const u8 code = rd8(c, c.esi + MAP_LAYER_SIZE) & 0x7F;
    raised = rd8(c, L::sight_table_normal + code) != 0;
    if (!raised) put(c, L::sight_line_end_z, 0);
    return true;
  });
}

template <class L>
void check_sight_from_record(CpuState& c, recomp::Routine self, u32 looker, u32 target) {
  check_sight<L>(c, self, [self, looker, target](CpuState& c, bool&) {
    return object_point<L>(c, self, 1, looker, L::sight_line_start_x.address) &&
           object_point<L>(c, self, 2, target, L::sight_line_end_x.address);
  });
}

}  // namespace

template <class L>
void check_sight_between_points(CpuState& c) {
  check_sight<L>(c, L::check_line_of_sight, [](CpuState& c, bool&) {
    put(c, L::sight_line_start_x, recomp::ax(c));
    put(c, L::sight_line_start_y, recomp::bx(c));
    put(c, L::sight_line_start_z, 0);
    put(c, L::sight_line_end_x, recomp::cx(c));
    put(c, L::sight_line_end_y, recomp::dx(c));
    put(c, L::sight_line_end_z, 0);
    return true;
  });
}

template <class L>
void check_sight_to_map_item(CpuState& c) {
  check_sight_to_record<L>(c, L::check_sight_to_map_item, L::map_item_records, MAP_ITEM_RECORD_SIZE);
}

template <class L>
void check_sight_to_mover(CpuState& c) {
  check_sight_to_record<L>(c, L::check_sight_to_mover, L::mover_records, MOVER_RECORD_SIZE);
}

template <class L>
void check_sight_between_records(CpuState& c) {
  check_sight_from_record<L>(c, L::check_sight_between_records, c.esi, c.ebp);
}

template <class L>
void check_sight_between_objects(CpuState& c) {
  check_sight_from_record<L>(c, L::check_sight_between_objects, object_record<L>(recomp::al(c)),
                             object_record<L>(recomp::ah(c)));
}

template <class L>
void set_up_sight_line(CpuState& c) {
  recomp::function_entry(c, L::set_up_sight_line);
  set_up_line<L>(c, sight_steps<L>);
  recomp::guest_return(c);
}

template <class L>
void step_sight_line_x_major(CpuState& c) {
  recomp::function_entry(c, L::step_sight_line_x_major);
  step_line<L, LineAxis::x>(c);
  recomp::guest_return(c);
}
template <class L>
void step_sight_line_y_major(CpuState& c) {
  recomp::function_entry(c, L::step_sight_line_y_major);
  step_line<L, LineAxis::y>(c);
  recomp::guest_return(c);
}
template <class L>
void step_sight_line_z_major(CpuState& c) {
  recomp::function_entry(c, L::step_sight_line_z_major);
  step_line<L, LineAxis::z>(c);
  recomp::guest_return(c);
}

// The object's point rounded to the nearest tile corner (a mode-1 object's
// to the corner after its own tile's), with the default height of the
// terrain in its cell.
template <class L>
void get_object_point_with_terrain(CpuState& c) {
  recomp::function_entry(c, L::get_object_point_with_terrain);
  const u32 o = c.ebp;
  const u16 offset = rd8(c, o + ObjectRecord::mode) == 1 ? 8 : 0;
  recomp::set_cx(c, offset);
  const u16 x = to_tile(rd16(c, o + ObjectRecord::x) + offset);
  const u16 y = to_tile(rd16(c, o + ObjectRecord::y) + offset);
  c.esi = rd32(c, o + OBJECT_CELL);
  const u8 height = rd8(c, L::sight_table_normal + (rd8(c, c.esi) & 0x7F));
  recomp::wr16(c, c.ebx, x);
  recomp::wr16(c, c.ebx + 2, y);
  recomp::wr16(c, c.ebx + 4, height);
  c.eax = height;
  recomp::guest_return(c);
}

template <class L>
void mark_sight_line_cell(CpuState& c) {
  constexpr recomp::Routine self = L::mark_sight_line_cell;
  recomp::function_entry(c, self);
  if (get(c, L::show_sight_lines) != 0) {
    recomp::push_all_registers(c);
    recomp::set_ax(c, recomp::ax(c) * 16u - get(c, L::camera_x));
    recomp::set_bx(c, recomp::bx(c) * 16u - get(c, L::camera_y));
    recomp::set_cx(c, L::is_dos ? marker_image : marker_image + windows_image_offset);
    CALL_SLOT(L, c, slot::draw_image_alt, return_point(self, 1));
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Only three terrain codes carry a straight line. The Windows copy sets the
// line up and reports it blocked without walking it.
template <class L>
void is_straight_line_walkable(CpuState& c) {
  constexpr recomp::Routine self = L::is_straight_line_walkable;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::set_up_sight_line, return_point(self, 1));
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  put(c, L::working_point_z, recomp::cx(c));
  const u16 count = get(c, L::sight_line_step_count);
  recomp::set_cx(c, count);
  if constexpr (!L::is_dos) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  for (u16 n = 0; n < count; ++n, recomp::service_check(c)) {
    GUEST_CALL_INDIRECT(c, get(c, L::sight_step_routine), return_point(self, 2));
    const u8 code = terrain_at_tile<L>(c, get(c, L::sight_line_start_x), get(c, L::sight_line_start_y));
    bool walkable = false;
    for (const u8 w : walkable_codes) walkable = walkable || code == w;
    if (!walkable) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_sight_between_points)
KOLV_FOR_BOTH_RELEASES(check_sight_to_map_item)
KOLV_FOR_BOTH_RELEASES(check_sight_to_mover)
KOLV_FOR_BOTH_RELEASES(check_sight_between_records)
KOLV_FOR_BOTH_RELEASES(check_sight_between_objects)
KOLV_FOR_BOTH_RELEASES(set_up_sight_line)
KOLV_FOR_BOTH_RELEASES(step_sight_line_x_major)
KOLV_FOR_BOTH_RELEASES(step_sight_line_y_major)
KOLV_FOR_BOTH_RELEASES(step_sight_line_z_major)
KOLV_FOR_BOTH_RELEASES(get_object_point_with_terrain)
KOLV_FOR_BOTH_RELEASES(mark_sight_line_cell)
KOLV_FOR_BOTH_RELEASES(is_straight_line_walkable)

}  // namespace kolv
