// Still pictures that the game shows outside DirectDraw (DrawDibDraw): a
// device-independent bitmap copied into a 640 x 480 screen picture.
#pragma once

#include "cpu/types.h"

namespace recomp {

struct CpuState;

inline constexpr u32 dib_picture_width = 640;
inline constexpr u32 dib_picture_height = 480;

// Draws the DIB whose BITMAPINFOHEADER lies at `header`, its bits at `bits`
// (0: right after the colour table): 8- or 24-bit, 1 to 4096 columns and
// rows, either row order. The DIB's top-left part goes into a black picture
// at the top left, without scaling; the picture replaces the machine's
// `dib_picture` and 1 is returned. Any other DIB returns 0 and changes
// nothing.
u32 draw_dib_picture(CpuState& c, u32 header, u32 bits);

}  // namespace recomp
