// Object states 50 to 52 let the behaviour routine run as state 4 and come
// back to their own code unless it moved the object on. States 51 and 52
// also set the frame counter to whether +120 equals 100 minus byte +32 of
// the queued record.
#include "object_types/behaviour_steps.h"

#include "core_services/object_record.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 behaviour_state = 4;
constexpr u32 compared_value = 120;
constexpr u32 queued_compared = 32;

// Runs the behaviour as state 4; true when the object is still in state 4.
// Sets `goes_on` to whether the routine goes on.
template <class L>
[[nodiscard]] bool run_as_state_4(CpuState& c, recomp::Routine self, bool& goes_on) {
  goes_on = false;
  wr8(c, c.ebp + ObjectRecord::state, behaviour_state);
  GUEST_CALL_OR(c, L::run_object_behaviour, return_point(self, 1), false);
  goes_on = true;
  return rd8(c, c.ebp + ObjectRecord::state) == behaviour_state;
}

template <class L>
void frame_counter_step(CpuState& c, recomp::Routine self, u8 own) {
  recomp::function_entry(c, self);
  bool goes_on = false;
  const bool still_4 = run_as_state_4<L>(c, self, goes_on);
  if (!goes_on) return;
  if (still_4) {
    wr8(c, c.ebp + ObjectRecord::state, own);
    c.eax = rd32(c, c.ebp + ObjectRecord::queued_record);
    if constexpr (!L::is_dos)
      if (c.eax == 0 || c.eax == 0xFFFFFFFFu) c.eax = L::default_queued_record;
    // The DOS copy reads through the pointer as it is (wrapping in guest space).
    recomp::set_dl(c, 100u - rd8(c, c.eax + queued_compared));
    wr8(c, c.ebp + ObjectRecord::frame_counter, rd8(c, c.ebp + compared_value) == recomp::dl(c) ? 1 : 0);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void object_state_50_step(CpuState& c) {
  constexpr recomp::Routine self = L::object_state_50_step;
  recomp::function_entry(c, self);
  bool goes_on = false;
  const bool still_4 = run_as_state_4<L>(c, self, goes_on);
  if (!goes_on) return;
  if (still_4) wr8(c, c.ebp + ObjectRecord::state, 50);
  recomp::guest_return(c);
}

template <class L>
void object_state_51_step(CpuState& c) {
  frame_counter_step<L>(c, L::object_state_51_step, 51);
}

template <class L>
void object_state_52_step(CpuState& c) {
  frame_counter_step<L>(c, L::object_state_52_step, 52);
}

KOLV_FOR_BOTH_RELEASES(object_state_50_step)
KOLV_FOR_BOTH_RELEASES(object_state_51_step)
KOLV_FOR_BOTH_RELEASES(object_state_52_step)

}  // namespace kolv
