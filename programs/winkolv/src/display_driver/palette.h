// The palette module of the display driver: the fade engine, the fades, and
// the palette buffer's upload.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void clear_palette_fade(CpuState& c);
template <class L> void set_fade_palette(CpuState& c);
template <class L> void start_palette_fade(CpuState& c);
template <class L> void step_palette_fade(CpuState& c);

template <class L> void fade_to_palette_and_wait(CpuState& c);
void quick_fade_to_palette(CpuState& c);  // DOS only
template <class L> void fade_in_palette(CpuState& c);
template <class L> void fade_out_to_black(CpuState& c);
template <class L> void run_palette_fade_step(CpuState& c);
template <class L> void upload_fade_colours(CpuState& c);

template <class L> void upload_palette(CpuState& c);
template <class L> void set_black_palette(CpuState& c);
template <class L> void set_dac_colour(CpuState& c);
template <class L> void set_background_colour(CpuState& c);
void stub_after_upload_palette(CpuState& c);  // DOS only

}  // namespace kolv
