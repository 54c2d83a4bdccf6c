// Effect spawns as the impact tests see them: each spawner stub records the
// count in CX and the effect parameters in force at the call.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {

struct Spawn {
  u32 routine;
  u32 count;  // CX
  u16 x, y, image;
  u8 anim_delay, flags, draw_flags, last_frame;
  bool operator==(const Spawn&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Spawn& s) {
  return os << std::hex << "{0x" << s.routine << std::dec << " x" << s.count << " at " << s.x << "," << s.y
            << " image " << s.image << " delay " << int{s.anim_delay} << " flags " << int{s.flags} << " draw "
            << int{s.draw_flags} << " frame " << int{s.last_frame} << "}";
}

// Stubs `spawners` (every register clobbered, as the spawners leave them)
// and logs their calls into `log`; `after` runs after the record, inside the
// stub (to set EBP to a record made, for instance).
template <class L>
void log_spawns(ReleaseHarness<L>& h, std::vector<Spawn>& log, std::initializer_list<recomp::Routine> spawners,
                std::function<void(CpuState&)> after = {}) {
  for (const recomp::Routine r : spawners) {
    h.stub(r, {.body =
                   [&h, &log, r, after](CpuState& c) {
                     const u32 count = h.t.calls().back().ecx & 0xFFFF;  // at the call
                     log.push_back({r.address, count, recomp::get(c, L::effect_point_x),
                                    recomp::get(c, L::effect_point_y), recomp::get(c, L::effect_param_image),
                                    recomp::get(c, L::effect_param_anim_delay), recomp::get(c, L::effect_param_flags),
                                    recomp::get(c, L::effect_param_draw_flags),
                                    recomp::get(c, L::effect_param_last_frame)});
                     if (after) after(c);
                   },
               .kept = kept_registers::none});
  }
}

}  // namespace kolv::testing
