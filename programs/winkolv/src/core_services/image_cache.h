// The image cache: group lists, eviction and compaction, and the usage meter.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The images the address table can hold of those the image file counts.
template <class L>
u32 images_in_table(CpuState& c);

template <class L>
void apply_list_entry(CpuState& c);
template <class L>
void apply_byte_list(CpuState& c);
template <class L>
void apply_level_list(CpuState& c);
template <class L>
void apply_default_list(CpuState& c);
template <class L>
void reset_image_groups(CpuState& c);
template <class L>
void unmark_image_group(CpuState& c);
template <class L>
void unmark_image_group_list(CpuState& c);
template <class L>
void read_image_group_list(CpuState& c);
void apply_second_list(CpuState& c);         // DOS only
void preload_all_image_groups(CpuState& c);  // DOS only

}  // namespace kolv
