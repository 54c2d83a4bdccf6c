// The branches that end the object update step, and the finishing step they
// lead to.
#pragma once

#include "layout/layout.h"

namespace kolv {

// How a branch ends the step: through the finishing step, with the step's
// own return at once, or not at all (a call came back elsewhere).
enum class UpdateEnd { finish, done, unwound };

// The call site of the finishing step's call, after those of the step.
inline constexpr u32 finishing_site = 0x60;

// The finishing step: `start_new_action` when the step asked for it.
// Returns whether the routine goes on.
template <class L> [[nodiscard]] bool finish_update(CpuState& c, u32 return_address);

// EBP = the object, EDI = its queued record.
template <class L> UpdateEnd fire_at_saved_point(CpuState& c);
template <class L> UpdateEnd hold_in_place(CpuState& c);
template <class L> UpdateEnd scan_for_targets(CpuState& c);

}  // namespace kolv
