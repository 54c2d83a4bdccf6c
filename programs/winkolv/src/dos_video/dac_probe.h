// The palette DAC type probe.
#pragma once

#include "layout/layout.h"

namespace kolv {

void detect_dac_type(CpuState& c);

}  // namespace kolv
