// The directory of a graphics block (the offset, height and width of each
// image) and the colour remap of the level's pictures.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A block's directory, entry n at B + 4 + 8n: stored as sizes (+2 height,
// +4 width, and +0 of entry 0 the first image's offset), turned in place into
// +0 u32 offset of the pixels from B, +4 u16 height, +6 u16 width.
constexpr u32 graphics_directory_start = 4;
constexpr u32 graphics_entry_size = 8;

// The offset of image n's pixels from the block's start B, in the working
// form of the directory.
inline u32 graphics_image_offset(CpuState& c, u32 block, u32 image) {
  return recomp::rd32(c, block + graphics_directory_start + graphics_entry_size * image);
}
// The address of image n's first pixel in the level's graphics block.
template <class L>
u32 level_image_pixels(CpuState& c, u32 image) {
  const u32 block = get(c, L::level_graphics_base);
  return block + graphics_image_offset(c, block, image);
}

template <class L> void read_picture_dimensions(CpuState& c);
template <class L> void remap_level_pictures(CpuState& c);
template <class L> void remap_picture_bytes(CpuState& c);

}  // namespace kolv
