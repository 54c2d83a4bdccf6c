// The chipset probes and the numbered adapter description.
#pragma once

#include "layout/layout.h"

namespace kolv {

void format_adapter_name(CpuState& c);
void detect_ct_chipset(CpuState& c);
void detect_wd_chipset(CpuState& c);

}  // namespace kolv
