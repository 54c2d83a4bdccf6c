// The PC text screen in the window: 80 x 50 cells of character and attribute
// in guest memory drawn as a 640 x 480 picture, each cell 8 x 8 pixels with
// its glyph in the attribute's foreground colour (bits 0-3) on its
// background colour (bits 4-7), the 400 rows of text centred between two
// black bands. The glyphs come from the overlay font.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;
struct MachineState;

inline constexpr u32 text_screen_columns = 80;
inline constexpr u32 text_screen_rows = 50;
inline constexpr u32 text_screen_cells = text_screen_columns * text_screen_rows;
inline constexpr u32 text_cell_pixels = 8;
inline constexpr u32 text_picture_width = 640;
inline constexpr u32 text_picture_height = 480;
inline constexpr u32 text_picture_top = (text_picture_height - text_screen_rows * text_cell_pixels) / 2;

// The 16 colours of the PC text modes, RGB565.
extern const std::array<u16, 16> text_mode_colours;

// A character's coverage, 8 rows of 8 values 0-255, top row first. Control
// codes 0-31 and 127 are blank; a code the overlay font lacks looks like "?".
const std::array<u8, 64>& text_glyph(u8 code);

// The cells (low byte the character, high byte the attribute) as the
// picture, rows top first; `picture` holds 640 x 480 pixels.
void render_text_cells(std::span<const u16, text_screen_cells> cells, std::span<u16> picture);

// Shows the 4000 cells at the guest address in place of the game's 2D
// picture until the game presents a frame of its own.
void show_text_screen(MachineState& m, u32 cells);

// The picture of the text screen being shown, or an empty one when none is.
// Addresses past the top of the guest space wrap round to 0.
std::vector<u16> build_text_screen_picture(CpuState& c);

}  // namespace recomp
