// Row-coded images on the banked 640-wide SVGA screen: the row routines for
// bands of rows, rows cut at an edge, the row on a line that holds a bank
// boundary and silhouettes, and the image drawing that clips an image and
// hands it to them band by band.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Bands of rows that lie wholly in the window: EBP = the first row code,
// ESI = its first pixel, EDI = its window address, DL = the number of rows
// (EBX = the width for the general routine).
void draw_sprite_rows_svga(CpuState& c);
void draw_sprite_rows_svga_8(CpuState& c);
void draw_sprite_rows_svga_16(CpuState& c);
void draw_sprite_rows_svga_32(CpuState& c);
// As above with BL = the visible width and ECX = the stored pixels passed
// over after each row.
void draw_clipped_rows_svga(CpuState& c);
void draw_silhouette_rows_svga(CpuState& c);
// One row on a line that holds a bank boundary.
void draw_split_row_svga(CpuState& c);
void draw_silhouette_split_row_svga(CpuState& c);
// Image CX at AX, BX in view coordinates.
void draw_image_svga(CpuState& c);
void draw_image_svga_jump_1(CpuState& c);
void draw_image_svga_jump_2(CpuState& c);
void draw_image_svga_jump_3(CpuState& c);

}  // namespace kolv
