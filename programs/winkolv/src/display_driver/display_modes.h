// The two display modes: the switches between them, the high-resolution
// set-up and the image passes that every driver install runs.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void switch_to_low_resolution(CpuState& c);
template <class L> void switch_to_high_resolution(CpuState& c);
template <class L> void recentre_camera_for_low_resolution(CpuState& c);
template <class L> void recentre_camera_for_high_resolution(CpuState& c);
void recentre_camera_for_high_resolution_x_end(CpuState& c);  // Windows only
template <class L> void apply_high_resolution_hotspot_layout(CpuState& c);
template <class L> void undo_high_resolution_hotspot_layout(CpuState& c);

void init_svga_mode(CpuState& c);         // DOS only
void set_screen_height_480(CpuState& c);  // Windows only
template <class L> void init_high_resolution_display(CpuState& c);

template <class L> void convert_images_for_alternate_drivers(CpuState& c);
template <class L> void convert_images_for_standard_drivers(CpuState& c);
void convert_image_group_for_alternate_drivers(CpuState& c);  // DOS only
void convert_image_group_for_standard_drivers(CpuState& c);   // DOS only
template <class L> void clear_image_table(CpuState& c);

}  // namespace kolv
