// The 16 x 16 screen block under the pointer, saved from the DOS release's
// banked SVGA screen (DOS only).
#pragma once

#include "layout/layout.h"

namespace kolv {

void save_screen_block_svga(CpuState& c);
void save_full_rows_svga(CpuState& c);
void save_row_across_bank_svga(CpuState& c);
void save_narrow_rows_svga(CpuState& c);

}  // namespace kolv
