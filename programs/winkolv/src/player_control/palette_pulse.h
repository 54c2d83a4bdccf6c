// The pulse of palette entries 165-185.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void build_pulse_palette_frames(CpuState& c);
template <class L> void step_pulse_counter(CpuState& c);
template <class L> void step_pulse_if_enabled(CpuState& c);
template <class L> void upload_pulse_palette_frame(CpuState& c);

}  // namespace kolv
