// The objects standing near a shot, found through the coarse-cell lists of
// the shot's cell and the eight around it; and the drawn size and shade of a
// shot from its progress along its flight.
#include "shots/shot_neighbours.h"

#include "core_services/object_record.h"
#include "object_state/object_state.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

// The candidate list ends with this byte; it holds at most nine cells of 32.
inline constexpr u8 end_of_list = 255;
inline constexpr u32 shot_start_distance_squared = 8 * 8;
inline constexpr u32 near_shot_distance_squared = 24 * 24;
inline constexpr u32 size_table_entries = 1024;
inline constexpr u8 size_beyond_table = 46;

// Squared distance of two map points: 16-bit differences read as signed.
u32 distance_squared(u16 ax, u16 ay, u16 bx, u16 by) {
  const i32 dx = static_cast<i16>(ax - bx), dy = static_cast<i16>(ay - by);
  return static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
}

template <class L>
u32 shot_object_distance(CpuState& c, u32 shot, u32 object) {
  return distance_squared(rd16(c, shot + Shot::x), rd16(c, shot + Shot::y), rd16(c, object + ObjectRecord::x),
                          rd16(c, object + ObjectRecord::y));
}

// Fills the candidate list from the shot's cell and the eight around it.
template <class L>
[[nodiscard]] bool gather_around_shot(CpuState& c, recomp::Routine self) {
  c.edx = rd8(c, c.ebp + Shot::coarse_cell);
  recomp::push32(c, c.ebp);
  GUEST_CALL_OR(c, L::gather_objects_around_cell, recomp::return_point(self, 1), false);
  c.ebp = recomp::pop32(c);
  return true;
}

}  // namespace

template <class L>
void start_state_43_near_shot(CpuState& c) {
  constexpr recomp::Routine self = L::start_state_43_near_shot;
  recomp::function_entry(c, self);
  if (!gather_around_shot<L>(c, self)) return;
  const u32 shot = c.ebp;
  for (u32 k = 0; k < CANDIDATE_LIST_BYTES; ++k) {
    const u8 index = rd8(c, L::nearby_object_list + k);
    if (index == end_of_list) break;
    const u32 object = L::object_table + index * OBJECT_RECORD_SIZE;
    const u8 mode = rd8(c, object + ObjectRecord::mode);
    const u8 state = rd8(c, object + ObjectRecord::state);
    if (mode != 1 && mode != 2 && (state == 1 || state == 0) &&
        shot_object_distance<L>(c, shot, object) <= shot_start_distance_squared) {
      c.ebp = object;
      GUEST_CALL(c, L::start_object_state_43, recomp::return_point(self, 2));
      c.ebp = shot;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void is_object_near_shot(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::is_object_near_shot;
  recomp::function_entry(c, self);
  if (!gather_around_shot<L>(c, self)) return;
  const u32 wanted = get(c, L::found_record_pointer);
  c.cf = false;
  for (u32 k = 0; k < CANDIDATE_LIST_BYTES; ++k) {
    const u8 index = rd8(c, L::nearby_object_list + k);
    if (index == end_of_list) break;
    const u32 object = L::object_table + index * OBJECT_RECORD_SIZE;
    if (object == wanted && shot_object_distance<L>(c, c.ebp, object) <= near_shot_distance_squared) {
      c.cf = true;
      break;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// The size grows with the distance from the nearer end of the flight, the
// target end cut at the shot's range circle around its launch point.
template <class L>
void compute_shot_height_and_shade(CpuState& c) {
  recomp::function_entry(c, L::compute_shot_height_and_shade);
  const u32 s = c.ebp;
  const u16 px = get(c, L::shot_step_x), py = get(c, L::shot_step_y);
  const u32 from_launch = distance_squared(px, py, rd16(c, s + Shot::origin_x), rd16(c, s + Shot::origin_y));
  u32 to_target = distance_squared(rd16(c, s + Shot::target_x), rd16(c, s + Shot::target_y), px, py);
  const u32 range = static_cast<u16>(8 * rd8(c, s + Shot::range));
  const u32 range_squared = range * range;
  if (from_launch + to_target > range_squared) to_target = range_squared - from_launch;
  const u32 nearer = static_cast<i32>(to_target) < static_cast<i32>(from_launch) ? to_target : from_launch;
  const u32 k = nearer >> 8;
  const u8 size = k < size_table_entries ? rd8(c, get(c, L::squared_distance_table_address) + k) : size_beyond_table;
  put(c, L::sprite_draw_size, size);
  put(c, L::sprite_draw_shade, rd8(c, s + Shot::heading) ^ 0xFFu);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_state_43_near_shot)
KOLV_FOR_BOTH_RELEASES(compute_shot_height_and_shade)

}  // namespace kolv
