// The end of a worker's site work: the animations a finished site leaves
// and the step that ends the work.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Worker fields of the site work.
namespace SiteWorker {
inline constexpr u32 site = 40;                // a structure or a map area; 0 = none
inline constexpr u32 mark_countdown = 127;     // to the next pair of impact marks
inline constexpr u32 animation = 131;          // 255 off, 254 finished; bits 0-5 frame, bit 6 running back
inline constexpr u32 mark_reload = 132;
inline constexpr u32 site_flags = 135;         // bit 6: the site is a map area
inline constexpr u32 animation_x = 142;
inline constexpr u32 animation_y = 144;
inline constexpr u32 variant = 146;            // low nibble L, high nibble H
inline constexpr u32 work_phase = 150;         // 255 not started, 0 ended, 254 leaving
inline constexpr u32 leave_flags = 152;        // bit 1: leaves a map area
inline constexpr u32 exit_side = 171;
inline constexpr u32 end_flags = 177;
}  // namespace SiteWorker

inline constexpr u8 site_is_area = 0x40;

// The completion step of the worker at `worker` (its work done, its exit
// reached), which ends with the end step. Returns whether the routine
// goes on (it returns at once either way).
template <class L>
[[nodiscard]] bool complete_site_work(CpuState& c, recomp::Routine self, u32 worker);

// The end step: the work phase, the end flags and the group's +58 cleared,
// then the group's standard image. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool end_site_work(CpuState& c, recomp::Routine self, u32 worker);

// Call sites of the completion and end steps, after those of the state
// step itself.
inline constexpr u32 completion_call_sites = 20;

}  // namespace kolv
