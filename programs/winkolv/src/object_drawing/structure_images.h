// Single images at structures, and the screen message of a delivery.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void draw_structure_type_images(CpuState& c);
template <class L> void draw_image_at_map_point(CpuState& c);
template <class L> void draw_structure_quantity_image(CpuState& c);
template <class L> void start_delivery_message(CpuState& c);

}  // namespace kolv
