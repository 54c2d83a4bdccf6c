// Eviction and compaction of the image heap, and its usage meter.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The size in bytes of the planar image at guest address `image`, as the
// game computes it.
u32 planar_image_size(CpuState& c, u32 image);

template <class L>
void evict_image_groups(CpuState& c);
template <class L>
void evict_image_run(CpuState& c);
template <class L>
void move_image_down(CpuState& c);
template <class L>
void recompute_image_heap_top(CpuState& c);
template <class L>
void update_image_heap_peak(CpuState& c);
template <class L>
void draw_image_heap_meter(CpuState& c);

}  // namespace kolv
