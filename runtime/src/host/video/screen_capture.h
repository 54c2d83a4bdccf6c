// Pictures of the Windows release's screen for the automation script: the
// game's current picture, the frame at the window's size and the OpenGL
// window read back.
#pragma once

#include <optional>
#include <span>

#include "cpu/types.h"
#include "host/script/rgb_frame.h"
#include "host/video/frame_building.h"

namespace recomp {

struct CpuState;

// The game's current picture: the DrawDib picture while there is one,
// otherwise Glide's shown frame while Glide is open, otherwise the DirectDraw
// primary surface; none before anything was drawn.
inline std::optional<RgbFrame> capture_game_frame(CpuState& c) { return capture_screen_rgb(c); }

// The OpenGL window's pixels, top row first; none when the window is not
// drawn with OpenGL.
std::optional<RgbFrame> read_gl_window(CpuState& c);

// A picture of 16-bit pixels (5 bits red, 6 green, 5 blue; rows top first)
// widened to 8 bits a component by truncating division: red × 255 / 31,
// green × 255 / 63, blue × 255 / 31. Pixels that `pixels` lacks are black.
inline RgbFrame rgb_frame_from_565(std::span<const u16> pixels, u32 width, u32 height) {
  return rgb_frame_from_565(pixels, width, height, width);
}

}  // namespace recomp
