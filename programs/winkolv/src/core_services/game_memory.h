// The Windows release's memory blocks.
#pragma once

#include "layout/layout.h"

namespace kolv {

void allocate_temp_block(CpuState& c);
void set_up_game_memory(CpuState& c);
void allocate_main_block(CpuState& c);
void allocate_display_block(CpuState& c);
void release_display_block(CpuState& c);
void release_game_memory(CpuState& c);
void out_of_memory_exit(CpuState& c);

}  // namespace kolv
