// The working-memory page touch.
#pragma once

#include "layout/layout.h"

namespace kolv {

void touch_pages(CpuState& c);
void touch_working_memory(CpuState& c);

}  // namespace kolv
