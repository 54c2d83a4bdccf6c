// A development aid: while its switch byte is set, every waypoint of the
// selected object's path (its group's path while it follows that) is drawn
// as a 16 x 16 box on the map view with the waypoint's number in it. Beside
// it, the map point of a layer-2 cell of the tile map.
#include "player_control/path_debug.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 overlay_box_slot = 44;  // byte offset of driver slot 11
constexpr u8 on_group_path = 0x20;    // ObjectRecord +49
constexpr u32 path_node_next = 4;
constexpr u32 path_node_limit = 4800;  // the nodes of the pool
constexpr u16 waypoint_half_box = 8;
constexpr u16 waypoint_box_size = 15;
constexpr u32 waypoint_digits = 3;
constexpr u32 end_of_path = 0xFFFFFFFFu;
constexpr u32 tile_layer_2 = 0x4000;  // above layer 1
constexpr u32 tile_row_mask = 0x7F;
constexpr u32 tile_point_dx = 8;
constexpr u32 tile_point_dy = 6;

}  // namespace

template <class L>
void draw_object_path_debug(CpuState& c) {
  constexpr recomp::Routine self = L::draw_object_path_debug;
  recomp::function_entry(c, self);
  if (get(c, L::path_debug_on) == 0 || get(c, L::path_debug_object) == 0) return recomp::guest_return(c);
  c.ebp = get(c, L::path_debug_object);
  c.ecx = 0;
  c.esi = rd32(c, c.ebp + ObjectRecord::own_path);
  if ((rd8(c, c.ebp + ObjectRecord::side_flags) & on_group_path) != 0) c.esi = rd32(c, c.ebp + ObjectRecord::group_path);
  // A chain that leads back into itself ends after as many nodes as the pool
  // holds.
  for (u32 n = 0; n < path_node_limit && c.esi != 0 && c.esi != end_of_path; ++n) {
    c.eax = static_cast<u16>(rd16(c, c.esi) - waypoint_half_box - get(c, L::camera_x));
    c.ebx = static_cast<u16>(rd16(c, c.esi + 2) - waypoint_half_box - get(c, L::camera_y));
    const i16 x = static_cast<i16>(c.eax), y = static_cast<i16>(c.ebx);
    const i16 right = static_cast<i16>(get(c, L::view_width) - waypoint_box_size);
    const i16 bottom = static_cast<i16>(get(c, L::view_height) - waypoint_box_size);
    if (x > 0 && x <= right && y > 0 && y <= bottom) {
      recomp::push_all_registers(c);
      c.ecx = c.eax + waypoint_box_size;
      c.edx = c.ebx + waypoint_box_size;
      c.ebp = 0;
      GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + overlay_box_slot), return_point(self, 1));
      recomp::pop_all_registers(c);
      recomp::push_all_registers(c);
      recomp::set_dx(c, recomp::cx(c));
      recomp::set_cx(c, waypoint_digits);
      GUEST_CALL(c, L::format_decimal_16, return_point(self, 2));
      c.esi = L::number_text;
      GUEST_CALL(c, L::draw_small_font_string, return_point(self, 3));
      recomp::pop_all_registers(c);
    }
    c.ecx += 1;
    c.esi = rd32(c, c.esi + path_node_next);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void tile_address_to_point(CpuState& c) {
  recomp::function_entry(c, L::tile_address_to_point);
  const u32 offset = c.eax - (L::tile_map + tile_layer_2);
  c.eax = ((offset & tile_row_mask) << 4) | tile_point_dx;
  c.ebx = ((offset >> 3) & ~0x0Fu) | tile_point_dy;
  recomp::set_logic_flags(c, c.ebx, 4);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_object_path_debug)
KOLV_FOR_BOTH_RELEASES(tile_address_to_point)

}  // namespace kolv
