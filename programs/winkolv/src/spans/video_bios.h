// The DOS release's real-mode video BIOS call: DPMI's simulated real-mode
// interrupt 10h with the registers of the real-mode call structure.
#pragma once

#include <span>

#include "layout/layout.h"

namespace kolv {

void call_real_mode_video_bios(CpuState& c);  // DOS only

// The seven values before the routine, which the function table lists as
// entries: entering one stops the game.
std::span<const recomp::FunctionEntry> video_bios_value_entries();

}  // namespace kolv
