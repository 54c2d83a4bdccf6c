// Opening Glide, its buffers and what the presentation reads of them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct MachineState;

// The picture Glide shows: its front buffer of 0x00RRGGBB pixels, rows from
// the top (pitch = width x 4 bytes), and the count that changes whenever a new
// picture is there to show.
struct GlideFrame {
  std::span<const u32> pixels;
  std::size_t width = 0, height = 0;
  u64 shown_count = 0;
  // While the graphics card draws: the front framebuffer's colour texture
  // (rows from the top as row 0) instead of the pixels.
  u32 gl_texture = 0;
};

// The shown picture as 0xAARRGGBB pixels (alpha meaningless), rows from the
// top, read back from the graphics card; none unless it draws Glide.
std::optional<std::vector<u32>> read_glide_front_pixels(MachineState& m);

// None while Glide is closed.
std::optional<GlideFrame> glide_front_frame(const MachineState& m);

// The buffer scale of a `RECOMP_SCALE` text: 1 to 6 for a number (0 counts
// as 1, above 6 as 6), 3 when unset or not a number.
u32 glide_scale_setting(const char* text);

// The threads the worker pool gets in all: a `RECOMP_THREADS` number (0
// included), else the processor count, else 1.
std::size_t glide_thread_setting(const char* text);

}  // namespace recomp
