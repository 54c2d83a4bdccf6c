// The IFF picture decoder, and the picture and palette files of a level.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void decode_ilbm_picture(CpuState& c);
template <class L> void decode_picture_row(CpuState& c);
template <class L> void find_chunk_id(CpuState& c);

template <class L> void load_level_tile_pictures(CpuState& c);
void prepare_display_and_load_tile_pictures(CpuState& c);  // Windows only
void reload_level_tile_pictures(CpuState& c);               // Windows only
template <class L> void load_tile_picture(CpuState& c);
void load_tile_image_file(CpuState& c);  // DOS only
template <class L> void load_palette_file(CpuState& c);
template <class L> void read_palette_from_data_file(CpuState& c);
void allocate_large_file_buffer(CpuState& c);  // Windows only
void get_level_map_file_sizes(CpuState& c);    // Windows only

}  // namespace kolv
