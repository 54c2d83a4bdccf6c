// The pointer overlay: a 16 x 16 pointer image drawn over each finished
// frame with the area under it saved, and erased from the buffer that comes
// back after the flip; and the per-frame reading of the mouse into the
// game's pointer position.
#pragma once

#include "layout/layout.h"

namespace kolv {

void clip_pointer_rect(CpuState& c);
void init_pointer_records(CpuState& c);
void init_pointer_records_reset(CpuState& c);
void set_pointer_image(CpuState& c);
void set_pointer_image_copy_loop(CpuState& c);
void restore_pointer_background(CpuState& c);
void draw_pointer(CpuState& c);
void draw_pointer_at_game_position(CpuState& c);
void draw_pointer_and_swap(CpuState& c);
void release_pointer_surfaces(CpuState& c);
void read_pointer_input(CpuState& c);

// PointerSaveRecord, 32 bytes.
namespace pointer_record {
inline constexpr u32 save_surface = 0;
inline constexpr u32 source_left = 4;
inline constexpr u32 source_right = 8;
inline constexpr u32 source_top = 12;
inline constexpr u32 source_bottom = 16;
inline constexpr u32 screen_x = 20;
inline constexpr u32 screen_y = 24;
inline constexpr u32 saved = 28;
}  // namespace pointer_record

}  // namespace kolv
