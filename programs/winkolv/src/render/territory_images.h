// The overview's territory layer: a fill image (each pixel the owner code of
// its territory, the territories parted by lines of the background code)
// and an outline image, their saved copies, and the blink that alternates
// between the saved and the current images after a change of owner.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Codes of the images: owners 0-3, 4 for owners 4-7 in the fill image, and
// the background.
constexpr u8 territory_background = 5;
constexpr u8 territory_shared_owner = 4;
// A blink lasts this many overview draws (one more when it was odd).
constexpr u32 territory_blink_draws = 0x22;

template <class L> void reset_render_state(CpuState& c);
template <class L> void start_territory_blink(CpuState& c);
template <class L> void build_territory_images(CpuState& c);
template <class L> void build_territory_outline_image(CpuState& c);
template <class L> void save_territory_images(CpuState& c);
template <class L> void count_down_territory_blink(CpuState& c);
template <class L> void select_territory_outline_source(CpuState& c);
template <class L> void select_territory_fill_source(CpuState& c);

}  // namespace kolv
