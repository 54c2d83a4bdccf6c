// The Windows release's per-mode setting: 1 leaves shot speeds and object
// delays as they are, 2 makes shots faster and delays shorter, any other
// value the opposite, each by a quarter.
#pragma once

#include "layout/layout.h"

namespace kolv {

void scale_shot_speed_by_setting(CpuState& c);
void scale_object_value_by_setting(CpuState& c);

}  // namespace kolv
