// The 2D picture that the window shows when Glide doesn't draw it: the DOS
// release's VGA screen, the game's text screen, a DrawDibDraw still picture,
// or the DirectDraw primary surface through the palette in use; and the same
// picture as RGB for the automation script.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "cpu/types.h"
#include "host/ddraw/directdraw_state.h"
#include "host/script/rgb_frame.h"

namespace recomp {

struct CpuState;
struct MachineState;

// A picture of RGB565 pixels (red in bits 11-15, green 5-10, blue 0-4): its
// first pixel and row pitch in bytes. It stays valid until the next build or
// the next guest write to the primary (a 16-bit primary is shown straight
// from guest memory).
struct Frame2d {
  const u16* pixels = nullptr;
  u32 pitch = 0;
  u32 width = 0;
  u32 height = 0;
};

std::optional<Frame2d> build_2d_frame(CpuState& c);

// The palette in use, or the grey ramp (i, i, i) when none is set or it is
// not a known palette.
PaletteColours current_palette_rgb(const MachineState& m);

// RGB565 of a colour: each component cut to its top 5, 6 and 5 bits.
inline u16 pack_rgb565(u8 red, u8 green, u8 blue) {
  return static_cast<u16>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

// DrawDibDraw's picture: the 8- or 24-bit DIB (1 to 4096 columns and rows,
// either row order) whose BITMAPINFOHEADER lies at `header` and whose bits at
// `bits` (0: right after the colour table), its top-left part in a black
// 640 x 480 picture, becomes the video frame and counts as a frame. Any other
// DIB, or one whose bits or colour table would pass the end of the guest
// space, gives false and changes nothing.
bool draw_dib_frame(CpuState& c, u32 header, u32 bits);

// The movie band: none when no movie plays (the DOS release, a still picture,
// no ".jv" file open, or a primary that isn't 8-bit); otherwise the rows of
// the thinner of the black borders above and below the picture, or
// 0xFFFFFFFF when the top half holds nothing but black.
std::optional<u32> movie_border_rows(CpuState& c);

// The last row from `upper` down to `lower` that holds a pixel for which
// `content` is true, or none.
std::optional<u32> find_last_content_row(CpuState& c, const SurfaceRecord& surface, u32 lower, u32 upper,
                                         const std::array<bool, 256>& content);

// The picture on screen as RGB, rows top first: the text screen, else the
// video frame, else Glide's front buffer while Glide is open (at the buffers'
// size), else the primary surface; none before any exists.
std::optional<RgbFrame> capture_screen_rgb(CpuState& c);

// The frame built at the window's size; nothing builds one, so none.
std::optional<RgbFrame> capture_wide_frame(CpuState& c);

// Rows of 16-bit pixels, `pitch` pixels apart, widened to 8 bits a component
// by truncating division: red x 255 / 31, green x 255 / 63, blue x 255 / 31.
// Pixels that `pixels` lacks are black.
RgbFrame rgb_frame_from_565(std::span<const u16> pixels, u32 width, u32 height, u32 pitch);

// Holds the game to the display's frame rate: sleeps until the frame is due
// (adding the sleep to the idle seconds) and records the frame's time.
void pace_frame(CpuState& c);

}  // namespace recomp
