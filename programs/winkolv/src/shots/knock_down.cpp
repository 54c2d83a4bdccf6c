// The fall of an object that a moving object ran over: it loses ten hit
// points (keeping ten when that would leave it below none), remembers its
// state and falls forwards or backwards by its facing.
#include "shots/knock_down.h"

#include "core_services/object_record.h"

namespace kolv {

namespace {

inline constexpr u32 hit_points = 58;  // s8
inline constexpr u32 state_before_fall = 114;
inline constexpr u32 fall_timer = 115;
inline constexpr u8 knock_down_damage = 10;
inline constexpr u8 fallen_forwards = 23;
inline constexpr u8 fallen_backwards = 46;
inline constexpr u8 fall_time = 224;

}  // namespace

template <class L>
void knock_down_object(CpuState& c) {
  recomp::function_entry(c, L::knock_down_object);
  const u32 p = c.ebp;
  u8 points = static_cast<u8>(recomp::rd8(c, p + hit_points) - knock_down_damage);
  if (static_cast<i8>(points) < 0) points = knock_down_damage;
  recomp::wr8(c, p + hit_points, points);
  recomp::wr8(c, p + state_before_fall, recomp::rd8(c, p + ObjectRecord::state));
  const bool facing_back = (((recomp::rd8(c, p + ObjectRecord::direction) + 2) & 7) & 4) != 0;
  recomp::wr8(c, p + ObjectRecord::state, facing_back ? fallen_backwards : fallen_forwards);
  recomp::wr8(c, p + ObjectRecord::frame_counter, 0);
  recomp::wr8(c, p + ObjectRecord::direction, 0);
  recomp::wr8(c, p + fall_timer, fall_time);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(knock_down_object)

}  // namespace kolv
