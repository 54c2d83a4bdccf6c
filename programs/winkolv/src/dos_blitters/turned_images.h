// Images drawn turned and scaled: the work buffer with its clear border, the
// edge tracers of the turned outline, the affine row and column fills, and
// the drawing of both display resolutions.
#pragma once

#include "layout/layout.h"

namespace kolv {

void prepare_rotated_image_svga(CpuState& c);
void prepare_rotated_image_vga(CpuState& c);
void draw_affine_row(CpuState& c);
void draw_affine_column(CpuState& c);
void trace_edge_by_rows(CpuState& c);
void trace_edge_by_columns(CpuState& c);
void draw_rotated_image_svga(CpuState& c);
void draw_rotated_image_vga(CpuState& c);

namespace turned_images {

// The work buffer: rows of 256 bytes, sampled through a 256 x 64 window.
inline constexpr u32 buffer_row = 256;
inline constexpr u32 sample_mask = 0x3FFF;
// Images this wide or high are not turned.
inline constexpr u32 size_limit = 64;
inline constexpr u32 banked_row = 640;
inline constexpr u32 planar_row = 82;
inline constexpr u32 window_start = 0xA0000;
inline constexpr u32 window_end = 0xB0000;

// The edge table's dword of `side` for row or column `index`.
constexpr u32 edge_entry(u32 index, u32 side) { return Dos::edge_table + 8 * index + 4 * side; }

// The work buffer's byte at the 8.8 position (u, v).
constexpr u32 sample_offset(u32 u, u32 v) { return ((v >> 8 & 0x3F) << 8 | (u >> 8 & 0xFF)) & sample_mask; }

constexpr i32 s32(u32 v) { return static_cast<i32>(v); }

// A signed 32-bit division by the runtime's divide (EDX:EAX by the divisor).
i32 divide_signed(CpuState& c, u32 dividend, u32 divisor);

// The clip rectangle of the sprite drawing: left and top inside, right and
// bottom the first column and row outside.
struct ClipLimits {
  i32 left, top, right, bottom;
};
ClipLimits clip_limits(CpuState& c);

}  // namespace turned_images

}  // namespace kolv
