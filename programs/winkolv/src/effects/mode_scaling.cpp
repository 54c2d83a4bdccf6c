// Scaling by the per-mode setting (Windows release only).
#include "effects/mode_scaling.h"

#include "effects/object_fields.h"

namespace kolv {
namespace {

using L = Win;

inline constexpr u8 unchanged = 1;
inline constexpr u8 faster = 2;
inline constexpr i32 fastest_shot = 15;

// The setting in force; the single game's byte is declared by the options
// menu as rate_setting_single.
u8 mode_setting(CpuState& c) {
  return get(c, L::game_mode) != 0 ? get(c, L::mode_setting_1) : get(c, L::rate_setting_single);
}

}  // namespace

// Takes and returns the speed in ESI. A speed of 10 becomes 12 or 8, 13 is capped from 16 to 15,
// and speeds below 4 have a quarter of 0. The slower case never returns less than 1.
void scale_shot_speed_by_setting(CpuState& c) {
  recomp::function_entry(c, L::scale_shot_speed_by_setting);
  const u8 setting = mode_setting(c);
  const u32 v = c.esi;
  const u32 quarter = v >> 2;
  if (setting == faster) {
    const u32 scaled = v + quarter;
    // The flags describe the scaled speed before the cap is applied.
    recomp::set_compare_flags(c, scaled, fastest_shot, 4);
    c.esi = static_cast<i32>(scaled) > fastest_shot ? static_cast<u32>(fastest_shot) : scaled;
  } else if (setting != unchanged) {
    const u32 scaled = v - quarter;
    recomp::set_logic_flags(c, scaled, 4);
    c.esi = static_cast<i32>(scaled) <= 0 ? 1u : scaled;
  }
  recomp::guest_return(c);
}

// Works on the delay byte of the object in EBP, in the opposite sense to the shot speed: 20
// becomes 15 under setting 2 and 25 under a slower one. Under setting 2, a result of 0 or one with
// bit 7 set is stored as 1.
void scale_object_value_by_setting(CpuState& c) {
  recomp::function_entry(c, L::scale_object_value_by_setting);
  const u32 at = c.ebp + EffectObject::action_delay;
  const u8 setting = mode_setting(c);
  const u8 b = recomp::rd8(c, at);
  const u8 quarter = b >> 2;
  u8 scaled = b;
  if (setting == faster) {
    scaled = static_cast<u8>(b - quarter);
    if (scaled == 0 || (scaled & 0x80u) != 0) scaled = 1;
  } else if (setting != unchanged) {
    scaled = static_cast<u8>(b + quarter);
  }
  recomp::set_logic_flags(c, scaled, 1);
  recomp::wr8(c, at, scaled);
  recomp::guest_return(c);
}

}  // namespace kolv
