// The PC text screen in the window: 80 x 50 cells of character and attribute
// in guest memory drawn as a 640 x 480 picture, each cell 8 x 8 pixels with
// its glyph in the attribute's foreground colour (bits 0-3) on its
// background colour (bits 4-7), the 400 rows of text centred between two
// black bands. The glyphs come from the overlay font. The Windows release's
// text screen lies where the game says; the DOS release's is the VGA's text
// page in mode 3.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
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

// The DOS release's text screen: in video mode 3 with the 8 x 8 font loaded
// (the BIOS counts 50 rows), the 4000 cells of the page at 0xB8000 plus the
// BIOS's page start; none in any other mode.
std::optional<std::array<u16, text_screen_cells>> dos_text_screen_cells(CpuState& c);

// The screen's text, one line a row: characters 32-126 as they are, every
// other code a space, spaces at the ends of lines left out, blank lines at
// the top and bottom left out and runs of them made one.
std::vector<std::string> text_screen_lines(std::span<const u16, text_screen_cells> cells);

// Where the DOS release ends on its text screen (its error report), the
// screen's text on standard error and in the run log; nothing in a
// graphics mode or when the screen is blank.
void report_dos_text_screen(CpuState& c);

}  // namespace recomp
