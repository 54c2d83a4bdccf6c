// Glide's linear frame buffer: the game locks a buffer, reads or writes the
// 640 x 480 RGB565 picture at `lfb_address` and unlocks. A read lock fills
// the guest buffer from a colour buffer, scaled down; a write lock fills it
// with the key colour, and the write unlock copies every pixel the game
// changed into the colour buffer, scaled up.
#pragma once

#include <cstddef>

#include "cpu/types.h"

namespace recomp {

struct GlideState;

// A pixel still holding this after a write lock was not written.
inline constexpr u16 lfb_key_colour = 0xF81F;
inline constexpr std::size_t lfb_width = 640, lfb_height = 480;

// A rectangle of a colour buffer, in its own pixels.
struct LfbRect {
  std::size_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LfbRect&) const = default;
};

// What the pointer may cover at guest position (x, y): from 16 pixels left
// and above it to 32 right and 48 below, scaled and clipped to the buffer.
LfbRect lfb_pointer_rect(u32 x, u32 y, u32 scale, std::size_t width, std::size_t height);

// Colour buffer `index` scaled down into the 640 x 480 RGB565 pixels at
// `guest` (the top-left host pixel of each block).
void read_lfb_pixels(const GlideState& g, std::size_t index, u8* guest);

// Every pixel at `guest` that isn't the key colour, scaled up into colour
// buffer `index`, in blocks of eight guest rows on the worker pool.
void write_lfb_pixels(GlideState& g, std::size_t index, const u8* guest);

}  // namespace recomp
