// Animated map cells: each frame the records of the level's animated cells
// that lie in the rows around the view step their animation, write its next
// frame into the tile map and start a sound on the first frame of a cycle.
#pragma once

#include "layout/layout.h"

namespace kolv {

// An animated cell record, 16 bytes.
namespace animated_cell {
inline constexpr u32 record_size = 16;
inline constexpr u32 animation = 0;      // u32: the cell's animation; 0 ends the list
inline constexpr u32 step_timer = 4;     // u8: a frame step when it goes below 0
inline constexpr u32 pause_counter = 5;  // u8: non-zero while the animation waits
inline constexpr u32 frame_index = 6;    // u8: 0-15
inline constexpr u32 step_time = 7;      // u8: the step timer's reload value
inline constexpr u32 cell = 8;           // u16: row x 128 + column of the top-left cell
inline constexpr u32 block_width = 10;   // u8: 32 = two cells wide
inline constexpr u32 block_height = 11;  // u8: 32 = two cells high
inline constexpr u32 hold_counter = 12;  // u8: counted down before the record steps
// The animation the record names: its pause between cycles, then up to 16
// frame words ended by 0xFFFF.
inline constexpr u32 animation_pause = 1;
inline constexpr u32 animation_frames = 2;
// The records the walk looks at, at most: the table's 1000 in the DOS
// release, the 999 the Windows release's level set-up fills at most.
template <class L>
inline constexpr u32 table_capacity = L::is_dos ? 1000 : 999;
}  // namespace animated_cell

template <class L> void update_animated_cells(CpuState& c);
template <class L> void step_animated_cell(CpuState& c);
template <class L> void play_random_cell_sound(CpuState& c);

}  // namespace kolv
