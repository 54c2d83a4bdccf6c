// The bullet pass of every frame and the flight step of one bullet.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void update_all_bullets(CpuState& c);
template <class L>
void update_bullet(CpuState& c);

}  // namespace kolv
