// The Windows release's key reads.
#pragma once

#include "layout/layout.h"

namespace kolv {

void read_waiting_key(CpuState& c);
void wait_release_and_read_key(CpuState& c);
void flush_keyboard(CpuState& c);

}  // namespace kolv
