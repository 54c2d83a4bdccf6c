// The nearest point of the route network: the planner asks for it for the
// destination and for the object's own position.
#include "level_loading/network_search.h"

#include "core_services/object_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

namespace {

// One direction of the search. cell_step moves the cell address through rows of 128 one-byte cells
// while step_x and step_y move the pixel position by 16, so the two must describe the same move.
// Negative steps rely on unsigned wrap: 0xFFFFFF81 is -127, one row up and one cell right,
// matching 16 and -16.
struct Ray {
  u32 cell_step;
  u16 step_x, step_y;
  bool diagonal;
};
constexpr u16 minus_16 = 0xFFF0;
// In the order they are cast and stored.
constexpr Ray rays[] = {
    {0xFFFFFF80u, 0, minus_16, false}, {128, 0, 16, false},           {1, 16, 0, false},
    {0xFFFFFFFFu, minus_16, 0, false}, {0xFFFFFF81u, 16, minus_16, true}, {129, 16, 16, true},
    {127, minus_16, 16, true},         {0xFFFFFF7Fu, minus_16, minus_16, true},
};
constexpr u32 ray_count = 8;
constexpr u16 no_hit = 0xFFFF;
constexpr u16 map_pixel_limit = 2048;  // the whole 128-cell map
constexpr u32 terrain_layer_cells = 128 * 128;
constexpr u32 penalty_shift = 4;  // a penalised ray is 16 cells longer
constexpr u32 cell_mask = 0xFFF0;
constexpr u32 cell_last_pixel = 15;
constexpr u32 row_step = 128;
constexpr u32 strip_limit = 4;  // a run longer than this on its first side is not centred

u8 terrain_code_at(CpuState &c, u32 cell) { return rd8(c, cell) & terrain_code_mask; }

}  // namespace

// Takes a point in EAX and EBX and the object in EBP. A point already on the network is only
// centred. Otherwise eight rays are cast from it, and the end of the shortest one is centred and
// returned in EAX and EBX with carry clear. If no ray hits, carry is set and the registers come
// back as they were on entry.
template <class L>
void find_nearest_network_point(CpuState &c) {
  constexpr recomp::Routine self = L::find_nearest_network_point;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  recomp::push_all_registers(c);
  for (u32 i = 0; i < ray_count; ++i) wr16(c, L::network_ray_lengths + 2 * i, no_hit);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  put(c, L::start_on_network, 0);
  GUEST_CALL(c, L::tile_cell_of_point, return_point(self, 1));
  // Moves from the cell's address to the same cell one map layer further on, where the terrain
  // codes are read.
  c.esi += MAP_LAYER_SIZE;
  recomp::set_ch(c, terrain_code_at(c, c.esi));
  if (is_network_terrain(recomp::ch(c))) {
    recomp::pop_all_registers(c);
    recomp::set_ax(c, get(c, L::working_point_x));
    recomp::set_bx(c, get(c, L::working_point_y));
    put(c, L::start_on_network, 1);
    GUEST_CALL(c, L::centre_point_on_network, return_point(self, 2));
    c.cf = 0;
    return recomp::guest_return(c);
  }
  c.ebx = rd32(c, object + ObjectRecord::terrain_table);
  // CH = 1 is the flag value that cast_network_ray ORs into CL for a hit and into DL for a
  // penalty. Both must be 0 before each ray.
  recomp::set_cx(c, 0x100);
  recomp::set_dl(c, 0);
  const u32 start_cell = c.esi;
  for (u32 i = 0; i < ray_count; ++i) {
    const Ray &ray = rays[i];
    c.ebp = ray.cell_step;
    put(c, L::ray_step_x, ray.step_x);
    put(c, L::ray_step_y, ray.step_y);
    put(c, L::ray_cell_count, 0);
    // The ray walks the working point itself, so the start is kept here and put back before the
    // next ray.
    const u16 start_x = get(c, L::working_point_x), start_y = get(c, L::working_point_y);
    c.esi = start_cell;
    GUEST_CALL(c, L::cast_network_ray, return_point(self, 3));
    if (recomp::cl(c) != 0) {
      // The count includes the start cell and the hit cell, so a network cell right beside the
      // start gives 2, or 18 with the penalty. A diagonal ray then counts one and a half times: 2
      // becomes 3, and 18 becomes 27. A ray without a hit keeps 0xFFFF.
      u16 length = static_cast<u16>(get(c, L::ray_cell_count) + static_cast<u8>(recomp::dl(c) << penalty_shift));
      if (ray.diagonal) length = static_cast<u16>(length + (length >> 1));
      wr16(c, L::network_ray_lengths + 2 * i, length);
      wr16(c, L::network_ray_points + 4 * i, get(c, L::working_point_x));
      wr16(c, L::network_ray_points + 4 * i + 2, get(c, L::working_point_y));
    }
    put(c, L::working_point_y, start_y);
    put(c, L::working_point_x, start_x);
    recomp::set_cl(c, 0);
    recomp::set_dl(c, 0);
  }
  recomp::set_bx(c, no_hit);
  for (u32 i = 0; i < ray_count; ++i) {
    const u16 length = rd16(c, L::network_ray_lengths + 2 * i);
    // The strict comparison lets the earlier ray win a tie, so straight rays go before diagonal
    // ones of equal length.
    if (length < recomp::bx(c)) {
      recomp::set_bx(c, length);
      recomp::set_dh(c, i);
    }
  }
  recomp::set_dl(c, ray_count);
  if (recomp::bx(c) == no_hit) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 chosen = recomp::dh(c);
  // DH holds the ray's index, so shifting EDX right by 6 gives index times 4, the offset of its
  // point: ray 3 gives 12. The mask drops what is left of DL.
  recomp::set_bx(c, (c.edx >> 6) & 0xFC);
  put(c, L::working_point_y, recomp::bx(c));
  recomp::pop_all_registers(c);
  recomp::set_ax(c, rd16(c, L::network_ray_points + 4 * chosen));
  // The stored point is read after the registers are restored, which would otherwise overwrite it.
  c.ebx = rd16(c, L::network_ray_points + 4 * chosen + 2);
  GUEST_CALL(c, L::centre_point_on_network, return_point(self, 4));
  c.cf = 0;
  recomp::guest_return(c);
}

// Walks from the cell in ESI by EBP until it meets network terrain or leaves the map. EBX is the
// object's terrain table and CH the flag value. A hit sets CL and leaves the working point on the
// hit cell; the cells walked are in ray_cell_count, and ESI is restored.
template <class L>
void cast_network_ray(CpuState &c) {
  recomp::function_entry(c, L::cast_network_ray);
  const u32 start_cell = c.esi;
  // Every ray of the search leaves the map within 129 steps; a ray without
  // a step stops after as many steps as the layer has cells.
  for (u32 steps = 0; steps < terrain_layer_cells; ++steps) {
    const u16 x = get(c, L::working_point_x), y = get(c, L::working_point_y);
    // Tested before the terrain read so that no cell beyond the edge is looked up. A step below
    // zero wraps and fails the upper limit: 8 - 16 becomes 65528. Coordinate 0 itself also ends
    // the ray.
    if (x == 0 || x >= map_pixel_limit || y == 0 || y >= map_pixel_limit) break;
    recomp::set_al(c, terrain_code_at(c, c.esi));
    if (is_network_terrain(recomp::al(c))) {
      recomp::set_cl(c, recomp::cl(c) | recomp::ch(c));
      c.cf = 0;
      put(c, L::ray_cell_count, get(c, L::ray_cell_count) + 1);
      break;
    }
    recomp::set_al(c, rd8(c, c.ebx + recomp::al(c)));
    // A nonzero table entry for the terrain marks the ray as penalised. The flag is ORed in, so
    // several such cells cost no more than one.
    if (recomp::al(c) != 0) recomp::set_dl(c, recomp::dl(c) | recomp::ch(c));
    put(c, L::ray_cell_count, get(c, L::ray_cell_count) + 1);
    c.esi += c.ebp;
    recomp::set_di(c, get(c, L::ray_step_x));
    put(c, L::working_point_x, x + recomp::di(c));
    recomp::set_di(c, get(c, L::ray_step_y));
    put(c, L::working_point_y, y + recomp::di(c));
    recomp::service_check(c);
  }
  c.esi = start_cell;
  recomp::guest_return(c);
}

// Moves a point to the middle of a narrow network strip, judging each axis separately. Off the
// network, EAX and EBX return unchanged; on it, they return the last pixel of the chosen cell.
template <class L>
void centre_point_on_network(CpuState &c) {
  constexpr recomp::Routine self = L::centre_point_on_network;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Rounds down to the cell's corner and clears the upper half: 0x1234 becomes 0x1230. The corner
  // is the result unless a strip moves it.
  c.eax &= cell_mask;
  c.ebx &= cell_mask;
  put(c, L::centred_point_x, c.eax);
  put(c, L::centred_point_y, c.ebx);
  const u32 corner_x = c.eax, corner_y = c.ebx;
  GUEST_CALL(c, L::tile_cell_of_point, return_point(self, 1));
  c.eax = corner_x;
  c.ebx = corner_y;
  c.esi += MAP_LAYER_SIZE;
  recomp::set_cl(c, terrain_code_at(c, c.esi));
  if (!is_network_terrain(recomp::cl(c))) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  const auto on_network = [&c] { return is_network_terrain(terrain_code_at(c, c.esi)); };
  // A run longer than a strip on its first side keeps the point's own cell;
  // otherwise the run is counted again from its first cell, and a strip of
  // two or four cells has the point moved to its middle.
  const auto centre = [&](u32 &coordinate, u32 step, u16 extent, recomp::Global<u32> centred) {
    c.ecx = 0;
    for (;;) {
      if (!on_network()) break;
      ++c.ecx;
      c.esi -= step;
      coordinate -= 16;
      if (static_cast<i32>(coordinate) <= 0) break;
      recomp::service_check(c);
    }
    // This count covers the point's own cell and those before it on the axis.
    if (c.ecx > strip_limit) return;
    c.ecx = 0;
    c.esi += step;
    coordinate += 16;
    for (;;) {
      if (!on_network()) break;
      ++c.ecx;
      c.esi += step;
      coordinate += 16;
      if (static_cast<i16>(coordinate) >= static_cast<i16>(extent)) break;
      recomp::service_check(c);
    }
    // The coordinate now lies just past the run. Two cells at 160 and 176 end at 192, giving 160,
    // and the 15 added at the end makes 175, the last pixel before the middle. Four cells from 160
    // end at 224, giving 176 and then 191. Other counts leave the point's own cell.
    if (c.ecx == 4)
      put(c, centred, coordinate - 48);
    else if (c.ecx == 2)
      put(c, centred, coordinate - 32);
  };
  const u32 cell = c.esi;
  centre(c.eax, 1, get(c, L::map_extent_x), L::centred_point_x);
  // The vertical run is measured from the point's own cell too, even if the horizontal pass moved
  // the x coordinate.
  c.esi = cell;
  centre(c.ebx, row_step, get(c, L::map_extent_y), L::centred_point_y);
  recomp::pop_all_registers(c);
  c.eax = get(c, L::centred_point_x) + cell_last_pixel;
  c.ebx = get(c, L::centred_point_y) + cell_last_pixel;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_nearest_network_point)
KOLV_FOR_BOTH_RELEASES(cast_network_ray)
KOLV_FOR_BOTH_RELEASES(centre_point_on_network)

}  // namespace kolv
