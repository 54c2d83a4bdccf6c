// How long an object pursuing a target waits before it tests the target
// again: longer the farther the target, longest for a point or a target in
// mode 2, and by the object's chance byte for a near or failed target.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u32 chance = 2;
inline constexpr u32 target_check_delay = 102;
inline constexpr u8 longest_delay = 127;
inline constexpr u8 waits_longest_mode = 2;
inline constexpr u32 far_distance = 50000;  // squared pixels
inline constexpr u32 distance_divisor = 5000;
inline constexpr u32 distance_offset = 10;
inline constexpr u8 shortest_delay = 15;

}  // namespace

template <class L>
void set_target_check_delay(CpuState& c) {
  constexpr recomp::Routine self = L::set_target_check_delay;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 o = c.ebp;
  const auto store = [&c, o](u8 delay) {
    wr8(c, o + target_check_delay, delay);
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (rd16(c, o + MoveField::saved_point) == target_tag_point) return store(longest_delay);
  GUEST_CALL(c, L::is_enemy_target, return_point(self, 1));
  if (!c.cf && (rd8(c, o + ObjectRecord::side_flags) & present_on_map) != 0) {
    if (rd8(c, c.esi + ObjectRecord::mode) == waits_longest_mode) return store(longest_delay);
    const i32 dx = static_cast<i16>(rd16(c, c.esi + ObjectRecord::x) - rd16(c, o + ObjectRecord::x));
    const i32 dy = static_cast<i16>(rd16(c, c.esi + ObjectRecord::y) - rd16(c, o + ObjectRecord::y));
    const u32 d2 = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
    if (d2 >= far_distance) {
      c.eax = d2;
      c.edx = 0;
      c.ecx = distance_divisor;
      recomp::divide_u32(c, c.ecx);
      const u32 delay = c.eax + distance_offset;
      return store(delay > longest_delay ? longest_delay : static_cast<u8>(delay));
    }
  }
  // A near or failed target.
  const auto v = static_cast<i8>(rd8(c, o + chance));
  const auto delay = static_cast<i8>((v >> 1) ^ 0x3F);
  store(delay < static_cast<i8>(shortest_delay) ? shortest_delay : static_cast<u8>(delay));
}

KOLV_FOR_BOTH_RELEASES(set_target_check_delay)

}  // namespace kolv
