// The shape the second family's state handlers share: the phase test, the
// step guard, and the two ways of ending a state (the plain end through the
// state reset, and the end with a step along the path).
#pragma once

#include "state_sequences/object_fields.h"

namespace kolv::handler_entry {

// What the common entry leaves to the member.
enum class Pass {
  skipped,  // the phase flag is set, or the guard ended the state: return
  unwound,  // a call came back elsewhere on the guest stack: stop at once
  go_on,    // the member's own step runs
};

// Call sites: the guard, and the end after a refusal (two sites). A member's
// own sites start at `first_own_site`.
inline constexpr u32 guard_site = 1;
inline constexpr u32 refused_end_site = 2;
inline constexpr u32 first_own_site = 4;

// Ends the state; the end with path also moves a group member on along its
// path. Uses sites `site` and `site + 1`. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool end_state(CpuState& c, recomp::Routine self, u32 site, bool with_path) {
  GUEST_CALL_OR(c, L::reset_object_state, recomp::return_point(self, site), false);
  if (!with_path || recomp::rd8(c, c.ebp + ObjectField::group_link) == ObjectField::stands_for_group) return true;
  put(c, L::state_end_path_flag, 1);
  GUEST_CALL_OR(c, L::follow_path_step, recomp::return_point(self, site + 1), false);
  put(c, L::state_end_path_flag, 0);
  return true;
}

// The guard alone: on CF = 1 the state ends (plain or with path).
template <class L>
[[nodiscard]] Pass guard(CpuState& c, recomp::Routine self, bool with_path, bool relaxed = false) {
  if (relaxed) put(c, L::state_guard_relax_flag, 1);
  GUEST_CALL_OR(c, L::check_object_state_step_allowed, recomp::return_point(self, guard_site), Pass::unwound);
  if (relaxed) put(c, L::state_guard_relax_flag, 0);
  if (!c.cf) return Pass::go_on;
  return end_state<L>(c, self, refused_end_site, with_path) ? Pass::skipped : Pass::unwound;
}

// The phase test, then the guard.
template <class L>
[[nodiscard]] Pass enter(CpuState& c, recomp::Routine self, bool with_path, bool relaxed = false) {
  if (get(c, L::frame_phase_flag) != 0) return Pass::skipped;
  return guard<L>(c, self, with_path, relaxed);
}

// Finishes a routine after the common entry when the member does not go on.
inline void leave(CpuState& c, Pass p) {
  if (p == Pass::skipped) recomp::guest_return(c);
}

}  // namespace kolv::handler_entry
