// Glide's texture memory: every download is decoded at once into 32-bit
// ARGB levels and kept under a key (the start address the game chose, or a
// mipmap id with the top bit set); the game sees a board with 4 MiB.
#pragma once

#include <array>
#include <cstddef>

#include "cpu/types.h"
#include "host/glide_raster/draw_queue.h"

namespace recomp {

struct CpuState;
struct GlideState;

// Levels of detail run from 0 (256 texels on the longer side) to 8 (1 texel);
// values above 8 count as 8. Aspect ratios run from 0 (8 wide : 1 high)
// through 3 (square) to 6 (1 : 8); values above 6 stretch further, never
// below one texel.
std::size_t texture_level_width(u32 lod, u32 aspect);
std::size_t texture_level_height(u32 lod, u32 aspect);

// The bytes a texture needs from its large to its small LOD, rounded up to a
// multiple of 8; 0 when the small LOD is below the large one.
u32 texture_memory_required(u32 small_lod, u32 large_lod, u32 aspect, u32 format);

// One texel of a format (0 to 15 and above) as 0xAARRGGBB; formats that are
// not decoded give opaque magenta 0xFFFF00FF.
u32 decode_texel(u32 format, u32 value, const std::array<u32, 256>& palette);

// Reads a texture from guest memory, decodes every level from the large LOD
// to the small one and stores it in the cache under `key`, replacing what
// was there. A texture whose data would pass the end of the guest space is
// stored without levels, as is one whose small LOD is below its large LOD.
void decode_texture_levels(CpuState& c, GlideState& g, u32 key, u32 small_lod, u32 large_lod, u32 aspect, u32 format,
                           u32 data_address);

}  // namespace recomp
