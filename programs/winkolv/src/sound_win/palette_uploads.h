// The palette uploads of the Windows release: the game's 256-colour
// palettes carried to the DirectDraw palette of the display.
#pragma once

#include "layout/layout.h"

namespace kolv {

// IDirectDrawPalette::SetEntries(palette, flags, first entry, count, entries).
inline constexpr u32 palette_set_entries_method = 0x18;
inline constexpr u32 palette_entry_count = 256;
inline constexpr u32 palette_entry_size = 4;       // red, green, blue, flags
inline constexpr u32 fade_palette_record_size = 12;  // words red, green, blue at +0, +2, +4

void upload_vga_palette(CpuState& c);
void upload_faded_palette(CpuState& c);
void set_palette_entry_win(CpuState& c);

}  // namespace kolv
