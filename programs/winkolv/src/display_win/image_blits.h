// Image blits, clipping and the two display modes: the clip of a blit
// against the clip window, the image blits with and without colour key, the
// full-screen copy, the 64 KB frame buffer, the one-time start of the
// display layer and the switches between the doubled 320 x 200 picture and
// 640 x 480.
#pragma once

#include "layout/layout.h"

namespace kolv {

void clip_blit_rect(CpuState& c);
void blit_full_screen(CpuState& c);
void set_clip_window_low(CpuState& c);
void set_clip_window_high(CpuState& c);
void allocate_frame_buffer(CpuState& c);
void init_display_layer(CpuState& c);
void draw_image_keyed(CpuState& c);
void draw_image_opaque(CpuState& c);
void draw_image_opaque_from_eax(CpuState& c);
void select_low_resolution_display(CpuState& c);
void select_high_resolution_display(CpuState& c);
void release_image_surfaces(CpuState& c);

// Clips the point (x, y) and the RECT (left, top, right, bottom) in guest
// memory against the bounds, right and bottom exclusive, as the blit clips
// do: right, then bottom, then left, then top, with signed comparisons.
// Returns whether something is left to draw; point and RECT are updated as
// far as the clip got.
bool clip_point_and_rect(CpuState& c, u32 point, u32 rect, recomp::i32 left_bound, recomp::i32 top_bound,
                         recomp::i32 right_bound, recomp::i32 bottom_bound);

// Blits an image-surface record (surface, width, height) to (x, y) of the
// drawing surface, clipped by clip_blit_rect, with the BltFast `flags`; the
// point and the RECT lie in `locals` (24 bytes of the caller's guest
// locals), the calls take the return points 1 and 2 of `self`. Leaves
// BltFast's result in EAX, 0 when nothing was drawn; `blitted` tells
// whether the blit was made. Returns whether the caller goes on.
bool blit_record_clipped(CpuState& c, recomp::Routine self, u32 locals, u32 record, u32 x, u32 y, u32 flags,
                         bool& blitted);
inline constexpr u32 clipped_blit_locals = 24;

}  // namespace kolv
