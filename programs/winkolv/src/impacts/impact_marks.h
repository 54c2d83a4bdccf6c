// The impact sound cycle and the table of impact marks.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 IMPACT_MARK_SLOTS = 50;
inline constexpr u32 IMPACT_MARK_SLOT_SIZE = 10;
inline constexpr u16 free_impact_mark = 0xFFFF;  // in the first word (the mark's x)

template <class L> void play_impact_sound_if_visible(CpuState& c);
template <class L> void find_free_impact_mark(CpuState& c);
template <class L> void reset_impact_marks(CpuState& c);

// The next sound of the cycle: EAX = the sound, the index advanced.
template <class L> void pick_impact_sound(CpuState& c);
// The next sound of the cycle requested, EAX, ECX and EDX saved around the
// pick and the request (the Windows copy saves all registers around its
// call); false when the guest stack did not come back.
template <class L> [[nodiscard]] bool request_impact_sound(CpuState& c, recomp::Routine self, u32 site);

}  // namespace kolv
