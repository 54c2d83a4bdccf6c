// Each tile a segment crosses costs the byte of the terrain cost table for
// its terrain; in a run of expensive tiles (10 or more) every tile after the
// first costs half. The far end's tile is never costed.
#include "object_geometry/route_costs.h"

#include "map/map_area.h"
#include "object_geometry/line_stepping.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {

// Tested against x only; the y beside it is read but doesn't matter.
constexpr u16 end_of_list = 0xFFFF;
constexpr u8 expensive = 10;
// Tiles of these codes are also tallied in special_tile_count, which leaves their cost unchanged.
constexpr u8 special_codes[] = {52, 40};

// Guest addresses, not host pointers, since the walk calls its step routine through an address
// held in guest memory. The order is x, y, z.
template <class L>
constexpr u32 cost_steps[3] = {L::step_cost_line_x_major.address, L::step_cost_line_y_major.address,
                               L::step_cost_line_z_major.address};

// The registers the cost routines keep: everything but EAX.
struct Kept {
  u32 ebx, ecx, edx, esi, edi, ebp;
  explicit Kept(const CpuState& c) : ebx(c.ebx), ecx(c.ecx), edx(c.edx), esi(c.esi), edi(c.edi), ebp(c.ebp) {}
  void restore(CpuState& c) const {
    c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi, c.ebp = ebp;
  }
};

}  // namespace

// ESI points to the list and EAX returns the total. Each segment is costed by
// walk_segment_terrain_cost, which hands its cost back in EAX.
template <class L>
void sum_route_polyline_cost(CpuState& c) {
  constexpr recomp::Routine self = L::sum_route_polyline_cost;
  recomp::function_entry(c, self);
  const Kept kept(c);
  put(c, L::route_cost_total, 0);
  // A point is two words, x then y, so moving on by 4 bytes makes the end of one segment the start
  // of the next. Points A, B, C and the end mark give A-B and B-C; a single point gives a total of
  // 0.
  for (u32 p = c.esi;; p += 4, recomp::service_check(c)) {
    const u16 x0 = rd16(c, p), y0 = rd16(c, p + 2), x1 = rd16(c, p + 4), y1 = rd16(c, p + 6);
    if (x0 == end_of_list || x1 == end_of_list) break;
    c.eax = x0, c.ebx = y0, c.ecx = x1, c.edx = y1;
    GUEST_CALL(c, L::walk_segment_terrain_cost, return_point(self, 1));
    put(c, L::route_cost_total, get(c, L::route_cost_total) + c.eax);
  }
  kept.restore(c);
  c.eax = get(c, L::route_cost_total);
  recomp::guest_return(c);
}

// Takes the start in EAX and EBX and the end in ECX and EDX, as tile coordinates. Carry is clear
// when the segment was walked and set when it was refused.
template <class L>
void walk_segment_terrain_cost(CpuState& c) {
  constexpr recomp::Routine self = L::walk_segment_terrain_cost;
  recomp::function_entry(c, self);
  const Kept kept(c);
  const u16 ends[4] = {recomp::ax(c), recomp::bx(c), recomp::cx(c), recomp::dx(c)};
  put(c, L::sight_line_start_z, 0);
  put(c, L::sight_line_end_z, 0);
  put(c, L::sight_line_start_x, ends[0]);
  put(c, L::sight_line_start_y, ends[1]);
  put(c, L::sight_line_end_x, ends[2]);
  put(c, L::sight_line_end_y, ends[3]);
  // A coordinate with its top bit set is negative as a signed word and refuses the segment before
  // any line is set up. The kept registers are still unchanged here, so they need no restore.
  for (const u16 v : ends) {
    if ((v & 0x8000) != 0) {
      c.eax = get(c, L::segment_cost);
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::set_up_cost_line, return_point(self, 1));
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  put(c, L::working_point_z, recomp::cx(c));
  const u16 count = get(c, L::sight_line_step_count);
  for (u16 n = 0; n < count; ++n, recomp::service_check(c)) {
    // The cell is worked out afresh on each turn, as the step call at the loop's end comes between
    // two tiles.
    const u32 cell = terrain_layer<L>() + static_cast<u32>(get(c, L::sight_line_start_y)) * MAP_COLUMNS +
                     get(c, L::sight_line_start_x);
    // The low seven bits are the terrain code: a byte of 0x87 counts as code 7.
    const u8 code = rd8(c, cell) & 0x7F;
    for (const u8 s : special_codes)
      if (code == s) put(c, L::special_tile_count, get(c, L::special_tile_count) + 1);
    u8 cost = rd8(c, get(c, L::route_cost_table) + code);
    // The flag follows the table's cost, not the halved one, so a long run stays halved to its
    // end. Costs 12, 12, 4, 12 add up as 12 + 6 + 4 + 12 = 34, and an odd 15 halves to 7.
    if (cost >= expensive) {
      if (get(c, L::expensive_tile_flag) != 0) cost >>= 1;
      put(c, L::expensive_tile_flag, 1);
    } else {
      put(c, L::expensive_tile_flag, 0);
    }
    put(c, L::segment_cost, get(c, L::segment_cost) + cost);
    // Stepping after costing is what includes the start tile and leaves out the one reached by the
    // last step.
    GUEST_CALL_INDIRECT(c, get(c, L::sight_step_routine), return_point(self, 2));
  }
  kept.restore(c);
  c.eax = get(c, L::segment_cost);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void set_up_cost_line(CpuState& c) {
  recomp::function_entry(c, L::set_up_cost_line);
  // Both are cleared for each segment, so an expensive run doesn't carry over a corner of the
  // route: the first expensive tile of the next segment costs full price again.
  put(c, L::segment_cost, 0);
  put(c, L::expensive_tile_flag, 0);
  set_up_line<L>(c, cost_steps<L>);
  recomp::guest_return(c);
}

template <class L>
void step_cost_line_x_major(CpuState& c) {
  recomp::function_entry(c, L::step_cost_line_x_major);
  step_line<L, LineAxis::x>(c);
  recomp::guest_return(c);
}
template <class L>
void step_cost_line_y_major(CpuState& c) {
  recomp::function_entry(c, L::step_cost_line_y_major);
  step_line<L, LineAxis::y>(c);
  recomp::guest_return(c);
}
template <class L>
void step_cost_line_z_major(CpuState& c) {
  recomp::function_entry(c, L::step_cost_line_z_major);
  step_line<L, LineAxis::z>(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(sum_route_polyline_cost)
KOLV_FOR_BOTH_RELEASES(walk_segment_terrain_cost)
KOLV_FOR_BOTH_RELEASES(set_up_cost_line)
KOLV_FOR_BOTH_RELEASES(step_cost_line_x_major)
KOLV_FOR_BOTH_RELEASES(step_cost_line_y_major)
KOLV_FOR_BOTH_RELEASES(step_cost_line_z_major)

}  // namespace kolv
