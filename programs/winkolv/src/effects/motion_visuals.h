// The visible traces of a moving object: particles at its sides, the step
// of its animation counter, and map marks and burst particles by kind.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The parts of a kind's block of motion-visual tables.
struct MotionVisualTables {
  static constexpr u32 pairs = 0;
  static constexpr u32 drift = 80;
  static constexpr u32 mark_offsets = 160;
};

template <class L> void step_object_motion_visuals(CpuState& c);
template <class L> void emit_plain_marks_with_point(CpuState& c);
template <class L> void emit_plain_marks(CpuState& c);
template <class L> void emit_two_stage_marks(CpuState& c);
template <class L> void emit_drifting_and_two_stage_marks(CpuState& c);
void draw_facing_image(CpuState& c);

}  // namespace kolv
