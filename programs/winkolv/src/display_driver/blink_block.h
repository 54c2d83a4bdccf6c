// The blinking block of the picture screens.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void save_blink_block_a(CpuState& c);
template <class L> void save_blink_block_b(CpuState& c);
void save_block_to_buffer_a(CpuState& c);  // DOS; the Windows copies return at once
void save_block_to_buffer_b(CpuState& c);
void restore_block_from_buffer_a(CpuState& c);  // DOS only
void restore_block_from_buffer_b(CpuState& c);
void blink_block_on_tick(CpuState& c);

}  // namespace kolv
